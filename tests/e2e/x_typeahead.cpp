// Keys typed ahead, as a clerk types them on a real X server: the program under Xvfb with a
// window manager (openbox, when installed), the keys sent through XTEST as the keyboard sends
// them, 0, 12 and 50 ms apart. A key that opens a question and the answer typed right after
// it: the question takes the answer every time, and no field of any case changes. Keys typed
// right after the key that closes a window reach what the program focuses next: a new case's
// names, invoice lines typed after the question that opens the invoice. Skipped where Xvfb is
// not installed.
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/cp850.h"
#include "platform/rdd/text_tables.h"
#include "platform/rdd/workspace.h"
#include "x_display.h"

namespace zev::e2e {
namespace {

namespace fs = std::filesystem;
using namespace zev::e2e::x;
using namespace std::chrono_literals;
using namespace zev::literals;

// A key as the keyboard sends it: key symbols pressed together (modifiers first).
using Chord = std::vector<uint32_t>;
constexpr uint32_t kAltL = 0xffe9, kEscape = 0xff1b, kF10 = 0xffc7, kReturn = 0xff0d, kTab = 0xff09;
constexpr uint32_t kShiftL = 0xffe1, kUdiaeresis = 0xfc, kAdiaeresis = 0xe4;

// The keys of a Latin-1 text, one chord each (upper-case letters with Shift); a Latin-1
// character is its own key symbol.
std::vector<Chord> keysOf(const std::string& latin1) {
    std::vector<Chord> out;
    for (unsigned char c : latin1) {
        if (c >= 'A' && c <= 'Z') out.push_back({kShiftL, uint32_t(c - 'A' + 'a')});
        else out.push_back({c});
    }
    return out;
}

std::string trimmed(const Value& v) {
    const std::string s = v.isChar() ? v.str() : std::string();
    const size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

std::vector<Chord> operator+(std::vector<Chord> a, const std::vector<Chord>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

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

class XProgramTest : public ::testing::Test {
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
        if (wm_ > 0) ::kill(wm_, SIGCONT);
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

    // The records of a table that are not deleted, each as its fields by name.
    std::vector<std::map<std::string, Value>> records(const char* table) {
        std::vector<std::map<std::string, Value>> out;
        const fs::path before = fs::current_path();
        fs::current_path(dir_);
        rdd::Workspace& ws = rdd::workspace();
        ws.select(30);
        ws.use(false, table, table, false);
        rdd::WorkArea& a = ws.current();
        for (a.goTop(); !a.eof(); a.skip(1)) {
            if (a.deleted()) continue;
            std::map<std::string, Value> fields;
            for (int f = 1; f <= a.fieldCount(); ++f) fields[a.fieldName(f)] = a.fieldGet(f);
            out.push_back(fields);
        }
        a.close();
        fs::current_path(before);
        return out;
    }

    // The name of the window or of its nearest named ancestor (the window manager's frame has none).
    std::string windowName(xcb_window_t w) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(xcb_)).data->root;
        for (int depth = 0; w && w != root && depth < 8; ++depth) {
            Reply<xcb_get_property_reply_t> name(
                xcb_get_property_reply(xcb_, xcb_get_property(xcb_, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
                                       nullptr),
                &std::free);
            if (name && xcb_get_property_value_length(name.get()) > 0)
                return std::string(static_cast<const char*>(xcb_get_property_value(name.get())),
                                   xcb_get_property_value_length(name.get()));
            Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(xcb_, xcb_query_tree(xcb_, w), nullptr), &std::free);
            if (!tree) return {};
            w = tree->parent;
        }
        return {};
    }

    // The name of the window that has the keyboard.
    std::string focusedName() {
        Reply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(xcb_, xcb_get_input_focus(xcb_), nullptr),
                                                 &std::free);
        return focus ? windowName(focus->focus) : std::string();
    }

    // True when the window or one of its ancestors is named like the case window.
    bool inCaseWindow(xcb_window_t w) { return windowName(w).find("Vuvaderungs-Verwaltungs") != std::string::npos; }

    // Waits until a window whose name begins with `title` has the keyboard.
    void waitForKeyboardIn(const std::string& title) {
        const auto until = Clock::now() + 120s;
        while (focusedName().rfind(title, 0) != 0) {
            ASSERT_LT(Clock::now(), until) << "the window \"" << title << "\" did not get the keyboard within 120 s";
            ASSERT_FALSE(waitFor(program_, 20ms)) << "the program ended";
        }
    }

    // Gives the key symbol a key of its own when the keyboard map has none (Xvfb's map has
    // no umlauts), before the program starts and reads the map.
    void mapKeysym(uint32_t keysym) {
        if (keycode(keysym)) return;
        const xcb_setup_t* setup = xcb_get_setup(xcb_);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        Reply<xcb_get_keyboard_mapping_reply_t> map(
            xcb_get_keyboard_mapping_reply(xcb_, xcb_get_keyboard_mapping(xcb_, setup->min_keycode, count), nullptr),
            &std::free);
        ASSERT_TRUE(map);
        const int per = map->keysyms_per_keycode;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
        for (int k = count - 1; k >= 0; --k) {
            if (std::any_of(syms + k * per, syms + (k + 1) * per, [](xcb_keysym_t s) { return s != 0; })) continue;
            std::vector<xcb_keysym_t> row(per, 0);
            row[0] = keysym;
            if (per > 1) row[1] = keysym - 0x20;  // the upper-case letter of Latin-1
            xcb_change_keyboard_mapping(xcb_, 1, static_cast<xcb_keycode_t>(setup->min_keycode + k), per, row.data());
            ASSERT_NE(keycode(keysym), 0) << "the keysym " << keysym << " could not be given a key";
            return;
        }
        FAIL() << "no free key for keysym " << keysym;
    }

    // Moves the pointer to the screen's corner, where no window of the program lies: a key
    // typed while no window has the keyboard then reaches none.
    void pointerToCorner() {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(xcb_)).data;
        xcb_test_fake_input(xcb_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen->root,
                            static_cast<int16_t>(screen->width_in_pixels - 1),
                            static_cast<int16_t>(screen->height_in_pixels - 1), 0);
        xcb_flush(xcb_);
    }

    // The root position of the case window's content, which has the keyboard after the start.
    std::pair<int, int> caseWindowOrigin() {
        Reply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(xcb_, xcb_get_input_focus(xcb_), nullptr),
                                                 &std::free);
        EXPECT_TRUE(focus && inCaseWindow(focus->focus));
        if (!focus) return {0, 0};
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(xcb_)).data->root;
        Reply<xcb_translate_coordinates_reply_t> at(
            xcb_translate_coordinates_reply(xcb_, xcb_translate_coordinates(xcb_, focus->focus, root, 0, 0), nullptr),
            &std::free);
        return at ? std::pair<int, int>{at->dst_x, at->dst_y} : std::pair<int, int>{0, 0};
    }

    // A click of the left button at a point of the screen, as the mouse makes it.
    void click(int x, int y) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(xcb_)).data->root;
        xcb_test_fake_input(xcb_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, static_cast<int16_t>(x),
                            static_cast<int16_t>(y), 0);
        xcb_test_fake_input(xcb_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, root, 0, 0, 0);
        xcb_test_fake_input(xcb_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, root, 0, 0, 0);
        xcb_flush(xcb_);
    }

    // Waits until the server has handled every request sent so far (the keys included).
    void sync() { std::free(xcb_get_input_focus_reply(xcb_, xcb_get_input_focus(xcb_), nullptr)); }

    // Ends the program as the clerk does (Esc, "j") and waits for it.
    void endProgram() {
        type({{kEscape}, {'j'}}, 50);
        const std::optional<int> status = waitFor(program_, 120s);
        ASSERT_TRUE(status) << "the program did not end on Esc j within 120 s (keys typed before went astray)";
        program_ = -1;
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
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

    // Ends the program and checks the article numbers of the invoice lines stored for the case.
    // What is checked are the lines; the keys that end the program wait for the case window,
    // as the window manager may have been held a moment ago and may still be catching up.
    void expectArticlesStored(int order, const std::vector<std::string>& articles) {
        waitForKeyboardIn("Vuvaderungs-Verwaltungs");
        if (HasFatalFailure()) return;
        endProgram();
        if (HasFatalFailure()) return;
        std::vector<std::string> lines;
        for (auto& r : records("auftr"))
            if (r["AUFTRNR"].n() == order) lines.push_back(trimmed(r["ZUGR_Z_ST"]));
        EXPECT_EQ(lines, articles);
    }

    xcb_keycode_t keycode(uint32_t keysym) { return keycodeOf(xcb_, keysym); }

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

class XTypeAheadTest : public XProgramTest, public ::testing::WithParamInterface<Case> {};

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

// A new case and its names typed at once: the names typed after the Enter that closes the
// number prompt go into the fields the case window focuses next.
TEST_F(XProgramTest, TheNamesTypedAfterTheNewCaseNumberGoIntoTheNewCase) {
    mapKeysym(kUdiaeresis);
    mapKeysym(kAdiaeresis);
    if (HasFatalFailure()) return;
    startProgram();
    if (HasFatalFailure()) return;
    const std::vector<Chord> enter{{kReturn}}, tab{{kTab}};
    type(std::vector<Chord>{{kAltL, 'n'}} + keysOf("1046") + enter + keysOf("J\xfcrgens") + tab + keysOf("K\xe4the") + tab,
         0);
    endProgram();
    if (HasFatalFailure()) return;
    int found = 0;
    for (auto& r : records("best"))
        if (r["AUFTRNR"].n() == 1046) {
            ++found;
            EXPECT_EQ(trimmed(r["NAME"]), "Jürgens"_cp);
            EXPECT_EQ(trimmed(r["VORNAME"]), "Käthe"_cp);
        }
    EXPECT_EQ(found, 1) << "case 1046 is not stored once";
}

// A click on a field after a case search gives that field the keyboard. Ten rounds on one
// start: a click into the notes of case 1042, the case searched (Alt+S, 1042, Return, the keys
// 12 or 120 ms apart), a wait of 0.3 to 4 s, a click into the Name field and a letter: every
// letter is in the name, in its order, and the notes are as before.
class XClickAfterSearchTest : public XProgramTest, public ::testing::WithParamInterface<int> {};

TEST_P(XClickAfterSearchTest, TheFieldClickedAfterASearchTakesTheKeys) {
    if (wm_ <= 0) GTEST_SKIP() << "openbox is not installed";
    auto field = [this](const char* name) {
        for (auto& r : records("best"))
            if (r["AUFTRNR"].n() == 1042) return r[name];
        return Value();
    };
    const Value notes = field("NOTIZ");
    const std::string name = trimmed(field("NAME"));
    ASSERT_EQ(name, "Hinrichs");
    startProgram();
    if (HasFatalFailure()) return;
    // The places of the Notizen and Name fields in the case window on this 1024 x 768 screen;
    // Name is clicked right of its text, so that every letter goes to the end.
    const auto [x, y] = caseWindowOrigin();
    const std::pair<int, int> inNotes{x + 233, y + 450}, inName{x + 350, y + 104};
    const std::vector<int> waitsMs = {300, 500, 1000, 2000, 300, 700, 1500, 300, 4000, 500};
    std::string letters;
    for (size_t round = 0; round < waitsMs.size(); ++round) {
        click(inNotes.first, inNotes.second);
        std::this_thread::sleep_for(300ms);
        type(std::vector<Chord>{{kAltL, 's'}} + keysOf("1042") + std::vector<Chord>{{kReturn}}, GetParam());
        std::this_thread::sleep_for(std::chrono::milliseconds(waitsMs[round]));
        click(inName.first, inName.second);
        std::this_thread::sleep_for(300ms);
        const char letter = static_cast<char>('a' + round);
        type(keysOf(std::string(1, letter)), GetParam());
        letters += letter;
        std::this_thread::sleep_for(300ms);
    }
    waitForKeyboardIn("Vuvaderungs-Verwaltungs");
    if (HasFatalFailure()) return;
    endProgram();
    if (HasFatalFailure()) return;
    EXPECT_EQ(trimmed(field("NAME")), name + letters);
    EXPECT_TRUE(field("NOTIZ").exactEquals(notes)) << "the notes took keys: " << field("NOTIZ").str().substr(0, 40);
}

INSTANTIATE_TEST_SUITE_P(Gaps, XClickAfterSearchTest, ::testing::Values(12, 120),
                         [](const ::testing::TestParamInfo<int>& p) { return std::to_string(p.param) + "ms"; });

// Invoice lines typed at once after Alt+X on a case without an invoice: "n" declines the
// sample invoice, and the lines typed after it are stored exactly. The window manager is
// held while they are typed, as one busy elsewhere: the window beneath the question gets the
// keyboard from the program, not from it.
class XInvoiceLinesTest : public XProgramTest, public ::testing::WithParamInterface<int> {};

TEST_P(XInvoiceLinesTest, TheLinesTypedAfterTheSampleQuestionAreStoredExactly) {
    if (wm_ <= 0) GTEST_SKIP() << "openbox is not installed";
    pointerToCorner();
    startProgram();
    if (HasFatalFailure()) return;
    type(std::vector<Chord>{{kAltL, 's'}} + keysOf("1043") + std::vector<Chord>{{kReturn}, {kAltL, 'x'}}, 50);
    waitForKeyboardIn("Noch keine Rechnung");
    if (HasFatalFailure()) return;
    ASSERT_EQ(::kill(wm_, SIGSTOP), 0);
    type(keysOf("n1420") + std::vector<Chord>{{kReturn}} + keysOf("1510") + std::vector<Chord>{{kReturn}}, GetParam());
    sync();
    ASSERT_EQ(::kill(wm_, SIGCONT), 0);
    // The window manager, going on, gives the keyboard to the invoice window in its own time.
    waitForKeyboardIn("Rechnung zu Auftrag");
    if (HasFatalFailure()) return;
    type({{kF10}}, 0);
    expectArticlesStored(1043, {"1420", "1510"});
}

INSTANTIATE_TEST_SUITE_P(Gaps, XInvoiceLinesTest, ::testing::Values(0, 12),
                         [](const ::testing::TestParamInfo<int>& p) { return std::to_string(p.param) + "ms"; });

// The invoice opened, its lines typed and the invoice stored in one burst of keys, as a clerk
// types them on a busy machine (Alt+X, "n" for no sample invoice, two lines, F10): the lines
// stored are exactly the typed ones, whatever the speed.
class XInvoiceBurstTest : public XProgramTest, public ::testing::WithParamInterface<int> {
protected:
    // Waits until the invoice editor of case `order` has come and gone: its work copy was made
    // and is removed again once the invoice is stored or left.
    void waitForInvoiceClosed(int order) {
        const fs::path copy = fs::path(dir_) / ("r_" + std::to_string(order) + ".dbf");
        const auto until = Clock::now() + 120s;
        bool seen = false;
        while (!seen || fs::exists(copy)) {
            seen = seen || fs::exists(copy);
            ASSERT_LT(Clock::now(), until) << (seen ? "the invoice is still open after the F10 typed with its lines"
                                                    : "the invoice did not open");
            ASSERT_FALSE(waitFor(program_, 5ms)) << "the program ended";
        }
    }
};

TEST_P(XInvoiceBurstTest, TheLinesTypedWithTheSaveKeyAreStoredExactly) {
    pointerToCorner();
    startProgram();
    if (HasFatalFailure()) return;
    type(std::vector<Chord>{{kAltL, 's'}} + keysOf("1043") + std::vector<Chord>{{kReturn}}, 50);
    waitForKeyboardIn("Vuvaderungs-Verwaltungs");
    if (HasFatalFailure()) return;
    type(std::vector<Chord>{{kAltL, 'x'}} + keysOf("n1420") + std::vector<Chord>{{kReturn}} + keysOf("1510") +
             std::vector<Chord>{{kReturn}, {kF10}},
         GetParam());
    waitForInvoiceClosed(1043);
    if (HasFatalFailure()) return;
    expectArticlesStored(1043, {"1420", "1510"});
}

INSTANTIATE_TEST_SUITE_P(Gaps, XInvoiceBurstTest, ::testing::Values(0, 12),
                         [](const ::testing::TestParamInfo<int>& p) { return std::to_string(p.param) + "ms"; });

}  // namespace
}  // namespace zev::e2e
