// One start-up call makes the whole window layer known to run-time expressions.
#include "platform/rt/functions.h"
#include "xbp_test_support.h"

namespace zev::xbp::testing {
namespace {

using Register = XbpTest;  // its set-up runs ensureApp(), which calls registerXbp()

TEST_F(Register, ClassesFunctionsAndDialogsAreReachable) {
    for (const char* cls : {"XbpDialog", "XbpSLE", "XbpBitmap", "XbpBrowse", "XbpColumn", "XbpCrt", "Get", "AppEdit"}) {
        EXPECT_TRUE(Functions::exists(cls)) << cls;
        EXPECT_EQ(Functions::kind(cls), FunctionKind::Class) << cls;
    }
    for (const char* fn : {"AppEvent", "PostAppEvent", "SetAppWindow", "MsgBox", "ConfirmBox", "Alert", "FileDialog",
                           "FontDialog", "AppBrowseNew"})
        EXPECT_TRUE(Functions::exists(fn)) << fn;
}

}  // namespace
}  // namespace zev::xbp::testing
