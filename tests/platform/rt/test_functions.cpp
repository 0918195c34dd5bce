// The function registry, blocks, errors with the global handler, the quit exception, tones.
#include <gtest/gtest.h>

#include "platform/rt/block.h"
#include "platform/rt/error.h"
#include "platform/rt/functions.h"
#include "platform/rt/tone.h"

namespace zev {
namespace {

TEST(Functions, NamesIgnoreCaseAndKeepTheirKind) {
    Functions::add("TestTwice", [](Args& a) { return Value(a[0].n() * 2); }, FunctionKind::Application);
    EXPECT_TRUE(Functions::exists("testtwice"));
    EXPECT_EQ(Functions::kind("TESTTWICE"), FunctionKind::Application);
    EXPECT_EQ(Functions::call("testTwice", {Value(21)}).n(), 42);
    bool listed = false;
    for (const auto& n : Functions::names()) listed |= n == "TestTwice";
    EXPECT_TRUE(listed);
}

TEST(Functions, PCountIsTheNumberOfArgumentsPassed) {
    Functions::add("TestPCount", [](Args& a) { return Value(static_cast<int>(a.count())); });
    EXPECT_EQ(Functions::call("TestPCount", {}).n(), 0);
    EXPECT_EQ(Functions::call("TestPCount", {Value()}).n(), 1);
    EXPECT_EQ(Functions::call("TestPCount", {Value(1), Value(), Value(3)}).n(), 3);
}

TEST(Functions, UnknownFunctionIsAnErrorNamingIt) {
    try {
        Functions::call("GibtEsNicht", {});
        FAIL();
    } catch (const RtError& e) {
        EXPECT_EQ(e.info().genCode, EG_NOFUNC);
        EXPECT_NE(e.info().text().find("GibtEsNicht"), std::string::npos);
    }
}

TEST(Blocks, MissingParametersAreNilAndNonBlocksAreErrors) {
    Value b = makeBlock([](Args& a) { return Value(a[1].isNil() && a.count() == 1); });
    EXPECT_TRUE(evalBlock(b, {Value(1)}).l());
    EXPECT_THROW(evalBlock(Value(1)), RtError);
}

TEST(Errors, HandlerMaySubstituteAndTextNamesTheParts) {
    ErrorInfo info;
    info.genCode = EG_ZERODIV;
    info.subCode = 1340;
    info.description = "Division durch Null";
    info.operation = "/";
    info.expression = "n/m";
    EXPECT_EQ(info.text(), "Division durch Null: /; Ausdruck: n/m");

    EXPECT_THROW(raiseError(info), RtError);
    ErrorHandler old = setErrorHandler([](const ErrorInfo& e) { return Value(e.subCode); });
    EXPECT_EQ(raiseError(info).n(), 1340);
    setErrorHandler([](const ErrorInfo&) -> Value { throw QuitProgram(3); });
    try {
        raiseError(info);
        FAIL();
    } catch (const QuitProgram& q) {
        EXPECT_EQ(q.code(), 3);
    }
    setErrorHandler(old);
}

TEST(Tone, IsRecordedAndSounded) {
    toneLog().clear();
    double heard = 0;
    setToneSounder([&](double f, double) { heard = f; });
    tone(500);
    tone(1000, 2);
    setToneSounder(nullptr);
    ASSERT_EQ(toneLog().size(), 2u);
    EXPECT_EQ(toneLog()[0].frequency, 500);
    EXPECT_EQ(toneLog()[1].duration, 2);
    EXPECT_EQ(heard, 1000);
}

}  // namespace
}  // namespace zev
