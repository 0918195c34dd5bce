// Keys typed ahead, as a clerk types them on a real X server: the program under Xvfb with a
// window manager (openbox, when installed), the keys sent through XTEST as the keyboard sends
// them, 0, 12 and 50 ms apart. A key that opens a question and the answer typed right after
// it: the question takes the answer every time, and no field of any case changes. Skipped
// where Xvfb is not installed.
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/rdd/text_tables.h"
#include "platform/rdd/workspace.h"
#include "x_display.h"

namespace zev::e2e {
namespace {

namespace fs = std::filesystem;
using namespace zev::e2e::x;
using namespace std::chrono_literals;

// A key as the keyboard sends it: key symbols pressed together (modifiers first).
using Chord = std::vector<uint32_t>;
constexpr uint32_t kAltL = 0xffe9, kEscape = 0xff1b, kF10 = 0xffc7, kReturn = 0xff0d;

struct Sequence {
    const char* name;
    std::vector<Chord> keys;
    bool deletes;  // answered Yes, the case is deleted and the window stays; else the program ends
};

struct Case {
    Sequence seq;
    int gapMs;
};

const Sequence kAltLJ{"AltL_j", {{kAltL, 'l'}, {'j'}}, true};
const Sequence kEscJ{"Esc_j", {{kEscape}, {'j'}}, false};
const Sequence kF10Return{"F10_Return", {{kF10}, {kReturn}}, false};

std::vector<Case> cases() {
    std::vector<Case> out;
    for (const Sequence& s : {kAltLJ, kEscJ, kF10Return})
        for (int gap : {0, 12, 50}) out.push_back({s, gap});
    return out;
}

std::string caseName(const ::testing::TestParamInfo<Case>& p) {
    return std::string(p.param.seq.name) + "_" + std::to_string(p.param.gapMs) + "ms";
}

template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

class XTypeAheadTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        const std::string xvfb = findInPath("Xvfb");
        if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
        char tmpl[] = "/tmp/zev_xkeys_XXXXXX";
        dir_ = ::mkdtemp(tmpl);
        rdd::makeTablesFromText(std::string(ZEV_SOURCE_DIR) + "/install/default", dir_);
        display_ = startXvfb(xvfb, dir_ + "/xvfb.log", server_);
        ASSERT_FALSE(display_.empty()) << "Xvfb did not start";
        xcb_ = xcb_connect(display_.c_str(), nullptr);
        ASSERT_EQ(xcb_connection_has_error(xcb_), 0);
        if (const std::string wm = findInPath("openbox"); !wm.empty()) {
            // The program starts once the window manager manages the screen: a window manager
            // taking over a window already shown keeps the keyboard on its own window.
            wm_ = spawn({wm}, displayEnv(display_), dir_, dir_ + "/openbox.log");
            ASSERT_GT(wm_, 0) << "openbox did not start";
            const std::string missing = waitForWindowManager(xcb_, wm_, 120s);
            ASSERT_TRUE(missing.empty()) << missing << " (openbox; its log: " << dir_ << "/openbox.log)";
        } else {
            std::fprintf(stderr, "openbox is not installed: the keys go to the program without a window manager\n");
        }
    }
    void TearDown() override {
        if (xcb_) xcb_disconnect(xcb_);
        stop(program_);
        stop(wm_);
        stop(server_);
        std::error_code ec;
        if (!dir_.empty() && !HasFailure()) fs::remove_all(dir_, ec);
        else if (!dir_.empty()) std::fprintf(stderr, "working directory kept: %s\n", dir_.c_str());
    }

    // Every field of every case that is not deleted, by order number.
    std::map<double, std::vector<std::string>> allCases() {
        std::map<double, std::vector<std::string>> out;
        const fs::path before = fs::current_path();
        fs::current_path(dir_);
        rdd::Workspace& ws = rdd::workspace();
        ws.select(30);
        ws.use(false, "best", "best", false);
        rdd::WorkArea& a = ws.current();
        for (a.goTop(); !a.eof(); a.skip(1)) {
            if (a.deleted()) continue;
            std::vector<std::string> fields;
            for (int f = 1; f <= a.fieldCount(); ++f) {
                const Value v = a.fieldGet(f);
                fields.push_back(v.isChar() ? v.str() : v.isNum() ? std::to_string(v.n()) : std::to_string(v.d()));
            }
            out[a.fieldGet(a.fieldPos("AUFTRNR")).n()] = fields;
        }
        a.close();
        fs::current_path(before);
        return out;
    }

    // True when the window or one of its ancestors is named like the case window.
    bool inCaseWindow(xcb_window_t w) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(xcb_)).data->root;
        for (int depth = 0; w && w != root && depth < 8; ++depth) {
            Reply<xcb_get_property_reply_t> name(
                xcb_get_property_reply(xcb_, xcb_get_property(xcb_, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
                                       nullptr),
                &std::free);
            if (name) {
                std::string text(static_cast<const char*>(xcb_get_property_value(name.get())),
                                 xcb_get_property_value_length(name.get()));
                if (text.find("Vuvaderungs-Verwaltungs") != std::string::npos) return true;
            }
            Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(xcb_, xcb_query_tree(xcb_, w), nullptr), &std::free);
            if (!tree) return false;
            w = tree->parent;
        }
        return false;
    }

    // Starts the program and waits until its case window has the keyboard.
    void startProgram() {
        program_ = spawn({ZEV_PROGRAM}, displayEnv(display_), dir_, dir_ + "/program.log");
        ASSERT_GT(program_, 0);
        const auto until = Clock::now() + 120s;
        for (;;) {
            Reply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(xcb_, xcb_get_input_focus(xcb_), nullptr),
                                                     &std::free);
            if (focus && inCaseWindow(focus->focus)) break;
            ASSERT_LT(Clock::now(), until) << "the case window did not get the keyboard";
            ASSERT_FALSE(waitFor(program_, 50ms)) << "the program ended at start";
        }
        // The window has the keyboard; the program has focused its first field before it shows.
        std::this_thread::sleep_for(200ms);
    }

    xcb_keycode_t keycode(uint32_t keysym) {
        const xcb_setup_t* setup = xcb_get_setup(xcb_);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        Reply<xcb_get_keyboard_mapping_reply_t> map(
            xcb_get_keyboard_mapping_reply(xcb_, xcb_get_keyboard_mapping(xcb_, setup->min_keycode, count), nullptr),
            &std::free);
        if (!map) return 0;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
        for (int k = 0; k < count; ++k)
            for (int i = 0; i < map->keysyms_per_keycode; ++i)
                if (syms[k * map->keysyms_per_keycode + i] == keysym) return static_cast<xcb_keycode_t>(setup->min_keycode + k);
        return 0;
    }

    // Presses the chord's keys in order and releases them in reverse, as the keyboard does.
    void press(const Chord& chord) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(xcb_)).data->root;
        std::vector<xcb_keycode_t> codes;
        for (uint32_t sym : chord) {
            codes.push_back(keycode(sym));
            ASSERT_NE(codes.back(), 0) << "no key for keysym " << sym;
        }
        for (xcb_keycode_t c : codes) xcb_test_fake_input(xcb_, XCB_KEY_PRESS, c, XCB_CURRENT_TIME, root, 0, 0, 0);
        for (auto it = codes.rbegin(); it != codes.rend(); ++it)
            xcb_test_fake_input(xcb_, XCB_KEY_RELEASE, *it, XCB_CURRENT_TIME, root, 0, 0, 0);
        xcb_flush(xcb_);
    }

    void type(const std::vector<Chord>& keys, int gapMs) {
        for (size_t i = 0; i < keys.size(); ++i) {
            if (i > 0 && gapMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
            press(keys[i]);
        }
    }

    std::string dir_, display_;
    pid_t server_ = -1, wm_ = -1, program_ = -1;
    xcb_connection_t* xcb_ = nullptr;
};

TEST_P(XTypeAheadTest, TheQuestionTakesTheKeyTypedAheadAndNoFieldChanges) {
    const Case& c = GetParam();
    auto before = allCases();
    ASSERT_TRUE(before.count(1042));
    startProgram();
    if (HasFatalFailure()) return;
    type(c.seq.keys, c.gapMs);
    if (c.seq.deletes) {
        // The case is deleted and the window stays; the program is left as a clerk leaves it.
        ASSERT_FALSE(waitFor(program_, 1500ms)) << "the program ended";
        type({{kEscape}, {'j'}}, 50);
    }
    const std::optional<int> status = waitFor(program_, 120s);
    ASSERT_TRUE(status) << "the question did not take the key typed after the one that opened it";
    program_ = -1;
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    if (c.seq.deletes) before.erase(1042);
    EXPECT_EQ(allCases(), before);
}

INSTANTIATE_TEST_SUITE_P(Keys, XTypeAheadTest, ::testing::ValuesIn(cases()), caseName);

}  // namespace
}  // namespace zev::e2e
