// The installed register masks as a user meets them on an 800 x 600 desktop: the quick-search
// row stays free for the two quick-search pairs, and no two captions of a window share a
// shortcut letter.
#include <cctype>
#include <map>

#include "e2e_fixture.h"

namespace zev::e2e {
namespace {

struct Register {
    std::string caseButton;   // the case window's button that opens it
    std::string drawingArea;  // the variable of its drawing area
};

void PrintTo(const Register& r, std::ostream* os) { *os << r.caseButton; }

class RegisterLayoutTest : public E2eTest, public ::testing::WithParamInterface<Register> {};

// Every caption below a part, with its shortcut letter ('\0' when it has none).
void captions(const xbp::XbpPtr& p, std::vector<std::pair<std::string, char>>& out) {
    for (const auto& c : p->childList()) {
        const Value caption = c->hasMember("caption") ? c->get("caption") : Value();
        if (caption.isChar()) {
            const std::string& t = caption.str();
            const size_t tilde = t.find('~');
            out.emplace_back(t, tilde != std::string::npos && tilde + 1 < t.size() ? static_cast<char>(std::toupper(t[tilde + 1])) : '\0');
        }
        captions(c, out);
    }
}

TEST_P(RegisterLayoutTest, TheQuickSearchRowIsFreeAndShortcutLettersAreUnique) {
    xbp::ScriptedUser s;
    press(s, GetParam().caseButton);
    s.check([] {
        xbp::XbpPtr da = xbp::partOf(vars::get(GetParam().drawingArea));
        ASSERT_TRUE(da);
        const xbp::XbpPtr quick[] = {xbp::partOf(vars::get("oSle0")), xbp::partOf(vars::get("oSle"))};
        for (const auto& c : da->childList()) {
            const xbp::XbpPoint p = c->currentPos();
            const xbp::XbpSize z = c->currentSize();
            const bool inRow = p.x < 310 && p.x + z.w > 5 && p.y < 280 && p.y + z.h > 255;
            if (!inRow) continue;
            // Only the quick-search fields and their labels, which lie just left of them.
            const bool field = c == quick[0] || c == quick[1];
            const bool label = c->isDerivedFrom("XbpStatic") && p.y == 255 && z.h == 25;
            EXPECT_TRUE(field || label) << "a part at " << p.x << "," << p.y << " size " << z.w << "x" << z.h;
        }
        std::vector<std::pair<std::string, char>> all;
        captions(xbp::partOf(da->cargo), all);
        std::map<char, std::string> taken;
        for (const auto& [caption, letter] : all) {
            if (!letter) continue;
            auto [it, fresh] = taken.emplace(letter, caption);
            EXPECT_TRUE(fresh) << "'" << letter << "' in \"" << caption << "\" and \"" << it->second << "\"";
        }
        EXPECT_GE(taken.size(), 5u);  // the captions were found
    });
    s.key(xbp::xbeK_F10);
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
}

INSTANTIATE_TEST_SUITE_P(Registers, RegisterLayoutTest,
                         ::testing::Values(Register{"Artikel", "oALDA"}, Register{"Termine", "oTEDA"},
                                           Register{"Serien", "oASDA"}, Register{"Versicherer", "oAEDA"}),
                         [](const auto& i) { return i.param.caseButton; });

}  // namespace
}  // namespace zev::e2e
