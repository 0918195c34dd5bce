// Shortcut keys derived from the "~" marks of captions.
#include <gtest/gtest.h>

#include "editctl/scmanager.h"
#include "platform/base/cp850.h"
#include "platform/xbp/keys.h"

namespace zev::editctl {
namespace {

using namespace zev::literals;
using namespace zev::xbp;

struct CaptionCase {
    std::string caption;
    int key;
};

class CaptionKey : public ::testing::TestWithParam<CaptionCase> {};

TEST_P(CaptionKey, DerivesTheKeyOfTheMarkedCharacter) {
    EXPECT_EQ(shortcutKeyOfCaption(GetParam().caption), GetParam().key) << GetParam().caption;
}

INSTANTIATE_TEST_SUITE_P(
    Captions, CaptionKey,
    ::testing::Values(CaptionCase{"~Druck 1Seite", altKey('D')}, CaptionCase{"Druck ~Alles", altKey('A')},
                      CaptionCase{"Ende+Druc~k", altKey('K')}, CaptionCase{"~Auftrags-Nr.:", 327745},
                      CaptionCase{"Da~ten-1", altKey('T')}, CaptionCase{"Para~meter-2", altKey('M')},
                      CaptionCase{"~<", xbeK_PGUP}, CaptionCase{"~>", xbeK_PGDN},
                      CaptionCase{"~[", xbeK_SH_PGUP}, CaptionCase{"~]", xbeK_SH_PGDN},
                      CaptionCase{"~ü"_cp, 0}, CaptionCase{"~Ä"_cp, 0}, CaptionCase{"~1", 0},
                      CaptionCase{"~ Leer", 0}, CaptionCase{"Ende~", 0}, CaptionCase{"Ohne", 0},
                      CaptionCase{"a~b~c", altKey('B')}, CaptionCase{"", 0}));

}  // namespace
}  // namespace zev::editctl
