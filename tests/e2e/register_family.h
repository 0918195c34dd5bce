// The register screens as one family: the same table of cases runs against every member
// (articles, insurers, ...) with the member's own values. A member's test file includes this
// header and instantiates the suite with its values:
//
//   INSTANTIATE_TEST_SUITE_P(Insurers, RegisterFamilyTest, ::testing::Values(insurerMember()),
//                            [](const auto& i) { return i.param.name; });
//
// Each case starts the program, opens the register from the case window's button, acts as a
// user and checks the window, the search window and the table.
#pragma once

#include "e2e_fixture.h"
#include "masks/value_util.h"
#include "platform/xbp/dialogs.h"
#include "platform/xbp/xbpbrowse.h"

namespace zev::e2e {

struct FamilyMember {
    std::string name;         // suite name ("Articles")
    std::string caseButton;   // caption of the case window's button, without "~"
    std::string title;        // register window title (cp850)
    std::string searchTitle;  // search window title
    std::string drawingArea;  // the variable of its drawing area ("oALDA")
    int area = 0;
    std::string table;        // the member's table file ("art")
    std::string keyField;     // "ART_LEI"
    int keyWidth = 0;
    std::string textField;    // field of the text search ("BEZ")
    bool setsOrder1 = false;
    bool emptyTextUsesShownRecord = false;  // else a blank is searched
    std::string helpLine;     // a line of the member's help text
    std::string newButton = "Neu", deleteButton = "Löschen", firstButton = "Anfang", nextButton = "vor >";
    // Sample data of the default installation.
    std::string word;           // occurs in textField of `wordMatches` records
    int wordMatches = 0;
    std::string wordOtherCase;  // the same word in other case (no record)
    std::string prefix;         // a key prefix and the key it lands on
    std::string prefixLands;
    std::string between;        // a key that does not exist and the next greater one
    std::string betweenLands;
    std::string otherKey;       // a key another record has
};

inline void PrintTo(const FamilyMember& m, std::ostream* os) { *os << m.name; }

class RegisterFamilyTest : public E2eTest, public ::testing::WithParamInterface<FamilyMember> {
protected:
    const FamilyMember& m() const { return GetParam(); }
    rdd::WorkArea& area() const { return rdd::workspace().area(GetParam().area); }

    // The register window (through the drawing-area variable it declares), or nullptr.
    std::shared_ptr<masks::OVDialog> registerWindow() const {
        xbp::XbpPtr da = xbp::partOf(vars::get(GetParam().drawingArea));
        auto w = da ? std::dynamic_pointer_cast<masks::OVDialog>(xbp::partOf(da->cargo)) : nullptr;
        return w && !w->isDestroyed() ? w : nullptr;
    }
    static xbp::XbpPtr quick(int i) { return xbp::partOf(vars::get(i == 0 ? "oSle0" : "oSle")); }
    // The register form's control bound to a field of the member's area.
    xbp::XbpPtr field(const std::string& name) const {
        auto w = registerWindow();
        return w ? w->childFromName(Value(area().fieldPos(name))) : nullptr;
    }
    std::string fieldShown(const std::string& name) const {
        auto sle = std::dynamic_pointer_cast<xbp::XbpSLE>(field(name));
        return sle ? masks::rtrim(sle->editBuffer()) : "<no control>";
    }
    std::string current(const std::string& name) const { return trimmed(area().fieldGet(area().fieldPos(name))); }
    std::string currentRaw(const std::string& name) const {
        Value v = area().fieldGet(area().fieldPos(name));
        return v.isChar() ? v.str() : std::string();
    }
    // The first browse of the open search window.
    static std::shared_ptr<xbp::XbpBrowse> searchBrowse() {
        std::function<std::shared_ptr<xbp::XbpBrowse>(const xbp::XbpPtr&)> walk =
            [&](const xbp::XbpPtr& p) -> std::shared_ptr<xbp::XbpBrowse> {
            for (const auto& c : p->childList()) {
                if (auto b = std::dynamic_pointer_cast<xbp::XbpBrowse>(c)) return b;
                if (auto b = walk(c)) return b;
            }
            return nullptr;
        };
        xbp::XbpPtr top = xbp::modalTop();
        return top ? walk(top) : nullptr;
    }
    // A button of the register window by caption.
    void pressInRegister(xbp::ScriptedUser& s, const std::string& caption) {
        s.click([this, caption] {
            auto b = button(caption, registerWindow());
            if (!b) throw std::runtime_error("no button " + caption);
            return b;
        });
    }
    // Opens the register from the case window.
    void open(xbp::ScriptedUser& s) {
        press(s, m().caseButton);
        s.check([this] { ASSERT_TRUE(registerWindow()) << "register did not open: " << topTitle(); });
    }
    // Leaves the register with F10 and the program.
    void leave(xbp::ScriptedUser& s) {
        s.key(xbp::xbeK_F10);
        quit(s);
    }
    // Records of the member's table (visible, no filter) whose field contains the text.
    int containing(const std::string& fieldName, const std::string& text) {
        int n = 0;
        rdd::WorkArea& a = area();
        const uint32_t rec = a.recNo();
        a.notifier().suspend();
        for (a.goTop(); !a.eof(); a.skip(1))
            if (currentRaw(fieldName).find(text) != std::string::npos) ++n;
        a.goTo(rec);
        a.notifier().resume();
        return n;
    }
};

}  // namespace zev::e2e
