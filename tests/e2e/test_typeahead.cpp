// Keys typed ahead of the program's windows: a key that opens a question and its answer typed
// right after it, at a clerk's speed, delivered as the window system delivers them (to the
// window it has given the focus, which follows a new window only once the window manager has
// acted). The question takes the answer every time and no field of the case takes a key.
#include "e2e_fixture.h"

#include <map>

namespace zev::e2e {
namespace {

enum class Ends { Quit, Deletes };

struct TypeAhead {
    const char* name;
    std::vector<int> keys;
    Ends ends;
};

struct Case {
    TypeAhead seq;
    int gapMs;
    bool lateFocus;
};

std::string caseName(const ::testing::TestParamInfo<Case>& p) {
    return std::string(p.param.seq.name) + "_" + std::to_string(p.param.gapMs) + "ms" +
           (p.param.lateFocus ? "_FocusStillBeneath" : "");
}

const TypeAhead kAltLJ{"AltL_j", {xbp::altKey('L'), 'j'}, Ends::Deletes};
const TypeAhead kEscJ{"Esc_j", {xbp::xbeK_ESC, 'j'}, Ends::Quit};
const TypeAhead kF10Return{"F10_Return", {xbp::xbeK_F10, xbp::xbeK_ENTER}, Ends::Quit};

std::vector<Case> cases() {
    std::vector<Case> out;
    for (const TypeAhead& t : {kAltLJ, kEscJ, kF10Return}) {
        out.push_back({t, 0, false});
        for (int gap : {12, 50})
            for (bool late : {false, true}) out.push_back({t, gap, late});
    }
    return out;
}

class TypeAheadTest : public E2eTest, public ::testing::WithParamInterface<Case> {
protected:
    // Every field of every case by order number.
    std::map<double, std::vector<std::string>> allCases() {
        std::map<double, std::vector<std::string>> out;
        withTable("best", [&](rdd::WorkArea& a) {
            for (a.goTop(); !a.eof(); a.skip(1)) {
                if (a.deleted()) continue;
                std::vector<std::string> fields;
                for (int f = 1; f <= a.fieldCount(); ++f) {
                    const Value v = a.fieldGet(f);
                    fields.push_back(v.isChar()  ? v.str()
                                     : v.isNum() ? std::to_string(v.n())
                                     : v.isDate() ? std::to_string(v.d())
                                                  : std::to_string(v.l()));
                }
                out[a.fieldGet(a.fieldPos("AUFTRNR")).n()] = fields;
            }
        });
        return out;
    }
};

TEST_P(TypeAheadTest, TheQuestionTakesTheKeyTypedAheadAndNoFieldChanges) {
    const Case& c = GetParam();
    auto before = allCases();
    ASSERT_TRUE(before.count(1042));
    xbp::ScriptedUser s;
    s.typeAhead(c.seq.keys, c.gapMs, c.lateFocus);
    if (c.seq.ends == Ends::Deletes) {
        s.check([] {
            EXPECT_EQ(xbp::modalTop(), xbp::XbpPtr(caseWindow())) << "the delete question is still open: " << topTitle();
            EXPECT_NE(caseNumber(), 1042);
        });
        quit(s);
    }
    EXPECT_EQ(runProgram(s), "quit") << "the question did not take the key typed after the one that opened it";
    if (c.seq.ends == Ends::Deletes) before.erase(1042);
    EXPECT_EQ(allCases(), before);
}

INSTANTIATE_TEST_SUITE_P(Keys, TypeAheadTest, ::testing::ValuesIn(cases()), caseName);

}  // namespace
}  // namespace zev::e2e
