#include <gtest/gtest.h>

#include "platform/base/settings.h"

using namespace zev;

namespace {
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { resetSettings(); }
    void TearDown() override { resetSettings(); }
};
}  // namespace

TEST_F(SettingsTest, StartDefaults) {
    const RtSettings& s = settings();
    EXPECT_FALSE(s.exact);
    EXPECT_EQ(s.decimals, 2);
    EXPECT_EQ(s.dateFormat, "mm/dd/yy");
    EXPECT_FALSE(s.century);
    EXPECT_EQ(s.epoch, 1900);
    EXPECT_TRUE(s.exclusive);
    EXPECT_EQ(s.decimalPoint, '.');
}

TEST_F(SettingsTest, ResetUndoesChanges) {
    settings().epoch = 1950;
    setDateFormat("dd.mm.yyyy");
    resetSettings();
    EXPECT_EQ(settings().epoch, 1900);
    EXPECT_EQ(settings().dateFormat, "mm/dd/yy");
    EXPECT_FALSE(settings().century);
}

TEST_F(SettingsTest, DateFormatSetsCenturyByYearLetters) {
    setDateFormat("dd.mm.yyyy");
    EXPECT_TRUE(settings().century);
    setDateFormat("dd.mm.yy");
    EXPECT_FALSE(settings().century);
    setDateFormat("YYYY-MM-DD");
    EXPECT_TRUE(settings().century);
}

TEST_F(SettingsTest, CenturyRewritesYearOfCurrentFormat) {
    setCentury(true);
    EXPECT_EQ(settings().dateFormat, "mm/dd/yyyy");
    setCentury(true);  // twice changes nothing
    EXPECT_EQ(settings().dateFormat, "mm/dd/yyyy");
    setCentury(false);
    EXPECT_EQ(settings().dateFormat, "mm/dd/yy");
    setDateFormat("DD.MM.YY");
    setCentury(true);
    EXPECT_EQ(settings().dateFormat, "DD.MM.YYYY");
}

TEST_F(SettingsTest, NamedFormatsFollowCentury) {
    struct Row {
        const char* name;
        const char* off;
        const char* on;
    };
    const Row rows[] = {
        {"AMERICAN", "mm/dd/yy", "mm/dd/yyyy"}, {"ANSI", "yy.mm.dd", "yyyy.mm.dd"},
        {"BRITISH", "dd/mm/yy", "dd/mm/yyyy"},  {"FRENCH", "dd/mm/yy", "dd/mm/yyyy"},
        {"GERMAN", "dd.mm.yy", "dd.mm.yyyy"},   {"ITALIAN", "dd-mm-yy", "dd-mm-yyyy"},
        {"JAPAN", "yy/mm/dd", "yyyy/mm/dd"},    {"USA", "mm-dd-yy", "mm-dd-yyyy"},
    };
    for (const Row& r : rows) {
        setCentury(false);
        ASSERT_TRUE(setDateFormatByName(r.name)) << r.name;
        EXPECT_EQ(settings().dateFormat, r.off) << r.name;
        setCentury(true);
        ASSERT_TRUE(setDateFormatByName(r.name)) << r.name;
        EXPECT_EQ(settings().dateFormat, r.on) << r.name;
    }
}

TEST_F(SettingsTest, NamedFormatIgnoresCaseAndRejectsUnknown) {
    EXPECT_TRUE(setDateFormatByName("german"));
    EXPECT_EQ(settings().dateFormat, "dd.mm.yy");
    EXPECT_FALSE(setDateFormatByName("KLINGON"));
    EXPECT_EQ(settings().dateFormat, "dd.mm.yy");
}
