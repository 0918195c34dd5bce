// Dynamic variables: globals, declaration frames with hiding, assign-to-nearest,
// create-in-newest-frame, release on return and on exception.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "platform/rt/vars.h"

namespace zev {
namespace {

class Vars : public ::testing::Test {
protected:
    void SetUp() override { vars::releaseAll(); }
    void TearDown() override { vars::releaseAll(); }
};

TEST_F(Vars, AssignWithoutFrameCreatesAGlobal) {
    ASSERT_EQ(vars::frameDepth(), 0u);
    vars::assign("nZahl", Value(3));
    EXPECT_TRUE(vars::exists("NZAHL"));
    {
        PrivateFrame f;
        EXPECT_EQ(vars::get("nzahl").n(), 3);
    }
    EXPECT_EQ(vars::get("nZahl").n(), 3);
}

TEST_F(Vars, DeclarationHidesAndTheHiddenOneReappears) {
    vars::declarePublic("schalt", Value("global"));
    {
        PrivateFrame f;
        f.declare("SCHALT", Value("privat"));
        EXPECT_EQ(vars::get("schalt").str(), "privat");
        vars::assign("Schalt", Value("changed"));
        {
            PrivateFrame inner;
            inner.declare("schalt");
            EXPECT_TRUE(vars::get("schalt").isNil());
        }
        EXPECT_EQ(vars::get("schalt").str(), "changed");
    }
    EXPECT_EQ(vars::get("schalt").str(), "global");
}

TEST_F(Vars, AssignmentGoesToTheNearestDeclaration) {
    PrivateFrame outer;
    outer.declare("cFunk", Value(""));
    {
        PrivateFrame inner;  // declares nothing
        vars::assign("cFunk", Value("F2"));
    }
    EXPECT_EQ(vars::get("cFunk").str(), "F2");
}

TEST_F(Vars, UndeclaredAssignmentLivesInTheNewestFrameOnly) {
    PrivateFrame outer;
    {
        PrivateFrame inner;
        vars::assign("oFocSle", Value(1));
        EXPECT_TRUE(vars::exists("oFocSle"));
        EXPECT_EQ(vars::frameDepth(), 2u);
    }
    EXPECT_FALSE(vars::exists("oFocSle"));
}

TEST_F(Vars, FrameVariablesAreReleasedWhenAnExceptionPasses) {
    PrivateFrame outer;
    outer.declare("x", Value(1));
    try {
        PrivateFrame f;
        f.declare("x", Value(2));
        vars::assign("y", Value(3));
        throw std::runtime_error("abbruch");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(vars::frameDepth(), 1u);
    EXPECT_EQ(vars::get("x").n(), 1);
    EXPECT_FALSE(vars::exists("y"));
}

TEST_F(Vars, PublicIsFalseAndIgnoredWhenTheNameIsVisible) {
    VarCell c = vars::declarePublic("upfehl");
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->isLogical());
    EXPECT_FALSE(c->l());
    vars::assign("upfehl", Value(5));
    vars::declarePublic("UPFEHL");
    EXPECT_EQ(vars::get("upfehl").n(), 5);

    PrivateFrame f;
    f.declare("vnetz", Value("p"));
    vars::declarePublic("vnetz", Value("g"));
    EXPECT_EQ(vars::get("vnetz").str(), "p");
}

TEST_F(Vars, RedeclaringInTheSameFrameReplacesTheValue) {
    PrivateFrame f;
    VarCell a = f.declare("n", Value(1));
    VarCell b = f.declare("N", Value(2));
    EXPECT_EQ(a, b);
    EXPECT_EQ(vars::get("n").n(), 2);
}

TEST_F(Vars, AVariableHoldingAReferenceIsWrittenThrough) {
    // A routine that declares a by-reference parameter: assignments reach the caller's cell.
    VarCell caller = vars::assign("nt", Value(1));
    PrivateFrame f;
    f.declare("nAnz", Value::ref(caller));
    EXPECT_EQ(vars::get("nAnz").n(), 1);
    EXPECT_FALSE(vars::get("nAnz").isRef());
    vars::assign("nAnz", Value(9));
    EXPECT_EQ(caller->n(), 9);
}

TEST_F(Vars, ClosingAnOuterFrameFirstAlsoClosesTheNewerOnes) {
    auto outer = std::make_unique<PrivateFrame>();
    auto inner = std::make_unique<PrivateFrame>();
    inner->declare("a", Value(1));
    outer.reset();
    EXPECT_EQ(vars::frameDepth(), 0u);
    EXPECT_FALSE(vars::exists("a"));
    inner.reset();
    EXPECT_EQ(vars::frameDepth(), 0u);
}

}  // namespace
}  // namespace zev
