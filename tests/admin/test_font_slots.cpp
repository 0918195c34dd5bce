// The font name of a printer slot: what it presets in the font dialog and what a choice writes.
#include "admin/form_directory.h"
#include "admin_fixture.h"

namespace zev::admin::testing {
namespace {

TEST(FontSlots, PresetFromTheSlotText) {
    struct Case {
        const char* slot;
        const char* family;
        double points;
    };
    const Case cases[] = {
        {"10.ARIAL FETT", "ARIAL", 10},
        {"12.TIMES NEW ROMAN FETT KURSIV", "TIMES NEW ROMAN", 12},
        {"12.COURIER NEW", "COURIER NEW", 12},
        {"10.Arial kursiv", "Arial", 10},
        {" 8.FETTSCHRIFT", "", 8},  // a family containing the style word is cut there
        {"", "", 0},
        {"                                        ", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        const auto [family, points] = slotFont(c.slot);
        EXPECT_EQ(family, c.family);
        EXPECT_EQ(points, c.points);
    }
}

TEST(FontSlots, TextOfAChoice) {
    EXPECT_EQ(slotText(8, "Arial", false, false), " 8.Arial");
    EXPECT_EQ(slotText(12, "Times New Roman", true, true), "12.Times New Roman FETT KURSIV");
    EXPECT_EQ(slotText(10, "Courier New", true, false), "10.Courier New FETT");
    EXPECT_EQ(slotText(144, "Arial", false, false), "99.Arial");
    // A choice reads back as the same family and size.
    const auto [family, points] = slotFont(slotText(14, "Courier New", false, true));
    EXPECT_EQ(family, "Courier New");
    EXPECT_EQ(points, 14);
}

}  // namespace
}  // namespace zev::admin::testing
