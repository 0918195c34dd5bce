// The font of a printer slot chosen in the font dialog: what the dialog shows preset for the
// slot's text, and the bytes the slot and its Epson twin hold afterwards.
#include <functional>

#include "admin/form_directory.h"
#include "admin_fixture.h"
#include "platform/xbp/dialogs.h"
#include "platform/xbp/scripted.h"
#include "platform/xbp/xbpbuttons.h"
#include "platform/xbp/xbplistbox.h"

namespace zev::admin::testing {
namespace {

constexpr int kFieldWidth = 40;
// Slot 1: HP field 3 (hpnorm), Epson field 6 (epnorm).
constexpr int kHp = 3, kEp = 6;

std::string padded(const std::string& s) { return s + std::string(kFieldWidth - s.size(), ' '); }

// What the open font dialog shows.
struct Shown {
    std::string face, size;
    bool bold = false, italic = false;
    std::vector<std::string> faces;
};

void collect(const xbp::XbpPtr& p, std::vector<xbp::XbpPtr>& out) {
    for (const auto& c : p->childList()) {
        out.push_back(c);
        collect(c, out);
    }
}

std::shared_ptr<xbp::XbpListbox> list(int n) {
    std::vector<xbp::XbpPtr> parts;
    collect(xbp::modalTop(), parts);
    for (const auto& p : parts)
        if (auto lb = std::dynamic_pointer_cast<xbp::XbpListbox>(p); lb && --n == 0) return lb;
    return nullptr;
}

std::shared_ptr<xbp::XbpCheckBox> box(const std::string& caption) {
    std::vector<xbp::XbpPtr> parts;
    collect(xbp::modalTop(), parts);
    for (const auto& p : parts)
        if (auto cb = std::dynamic_pointer_cast<xbp::XbpCheckBox>(p); cb && cb->caption().str() == caption) return cb;
    return nullptr;
}

Shown shown() {
    Shown s;
    auto faces = list(1), sizes = list(2);
    if (!faces || !sizes) return s;
    s.face = faces->getItem(faces->marked());
    s.size = sizes->getItem(sizes->marked());
    for (int i = 1; i <= faces->numItems(); ++i) s.faces.push_back(faces->getItem(i));
    s.bold = box("Fett")->selection();
    s.italic = box("Kursiv")->selection();
    return s;
}

void mark(int listNo, const std::string& item) {
    auto lb = list(listNo);
    for (int i = 1; i <= lb->numItems(); ++i)
        if (lb->getItem(i) == item) return lb->mark(i);
    FAIL() << "no item " << item;
}

class FontSlots : public AdminTest {
protected:
    // A printer table whose last record holds `hp` in slot 1 and `ep` in its Epson twin.
    void printerTable(const std::string& hp, const std::string& ep) {
        std::string header, row;
        const char* names[] = {"HP12P", "HP14P", "HPNORM", "EP12P", "EP14P", "EPNORM", "HPRES1", "HPRES2",
                               "HPRES3", "HPRES4", "HPRES5", "EPRES1", "EPRES2", "EPRES3", "EPRES4", "EPRES5"};
        for (int i = 0; i < 16; ++i) {
            header += (i ? "\t" : "") + std::string(names[i]) + ":C:40:0";
            row += (i ? "\t" : "") + std::string(i + 1 == kHp ? hp : i + 1 == kEp ? ep : "");
        }
        makeTable("drubef", header, {row});
        open(22, "drubef").goTo(1);
        rdd::workspace().select(1);
    }
    // Runs the slot's font dialog with the user's actions; answers the two slots as stored.
    std::pair<std::string, std::string> choose(const std::function<void(xbp::ScriptedUser&)>& user) {
        xbp::ScriptedUser s;
        user(s);
        s.install();
        const Value hp = Value::array({Value(3), Value(1), Value(2), Value(7), Value(8), Value(9), Value(10)});
        const Value ep = Value::array({Value(6), Value(4), Value(5), Value(12), Value(13), Value(14), Value(15)});
        ZeichenSatz(Value(), Value(), hp, ep, 1);
        xbp::ScriptedUser::uninstall();
        EXPECT_TRUE(s.done());
        rdd::workspace().closeAll();
        rdd::WorkArea& a = open(22, "drubef");
        a.goTo(1);
        return {a.fieldGet(kHp).str(), a.fieldGet(kEp).str()};
    }
};

// OK without a change leaves both slots byte for byte, whatever the spelling; the dialog
// shows the slot's own family, size and styles.
TEST_F(FontSlots, OkOnThePresetKeepsTheSlot) {
    struct Case {
        const char* slot;
        const char* face;  // marked in the dialog
        const char* size;
        bool bold, italic;
    };
    const Case cases[] = {
        {"12.HELVETICA", "HELVETICA", "12", false, false},  // not installed: offered as written
        {"10.ARIAL FETT", "Arial", "10", true, false},
        {"12.TIMES NEW ROMAN FETT KURSIV", "Times New Roman", "12", true, true},
        {"10.Arial kursiv", "Arial", "10", false, true},
        {"13.Liberation Mono", "Liberation Mono", "13", false, false},  // a size the list lacks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        printerTable(c.slot, "10.COURIER NEW");
        const auto stored = choose([&c](xbp::ScriptedUser& s) {
            s.check([&c] {
                const Shown d = shown();
                EXPECT_EQ(d.face, c.face);
                EXPECT_EQ(d.size, c.size);
                EXPECT_EQ(d.bold, c.bold);
                EXPECT_EQ(d.italic, c.italic);
            });
            s.answer(xbp::XBPMB_RET_OK);
        });
        EXPECT_EQ(stored.first, padded(c.slot));
        EXPECT_EQ(stored.second, padded("10.COURIER NEW"));
        rdd::workspace().closeAll();
    }
}

// The installed families are offered beside the font table's faces, and a choice is
// written into the slot and its twin as size, point and family with the style words.
TEST_F(FontSlots, AnInstalledFamilyIsOfferedAndWrittenIntoBothSlots) {
    printerTable("12.HELVETICA", "12.HELVETICA");
    const auto stored = choose([](xbp::ScriptedUser& s) {
        s.check([] {
            const Shown d = shown();
            for (const char* f : {"Arial", "Courier New", "Times New Roman", "HELVETICA", "Liberation Serif"})
                EXPECT_NE(std::find(d.faces.begin(), d.faces.end(), f), d.faces.end()) << f;
            mark(1, "Liberation Serif");
            mark(2, "8");
            box("Fett")->setSelection(true);
        });
        s.answer(xbp::XBPMB_RET_OK);
    });
    EXPECT_EQ(stored.first, padded(" 8.Liberation Serif FETT"));
    EXPECT_EQ(stored.second, padded(" 8.Liberation Serif FETT"));
}

TEST_F(FontSlots, CancelWritesNothing) {
    printerTable("12.HELVETICA", "");
    const auto stored = choose([](xbp::ScriptedUser& s) {
        s.check([] { mark(1, "Liberation Serif"); });
        s.answer(xbp::XBPMB_RET_CANCEL);
    });
    EXPECT_EQ(stored.first, padded("12.HELVETICA"));
    EXPECT_EQ(stored.second, padded(""));
}

}  // namespace
}  // namespace zev::admin::testing
