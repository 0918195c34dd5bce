#include <gtest/gtest.h>

#include "platform/base/cp850.h"
#include "platform/base/numbers.h"
#include "platform/base/picture.h"
#include "platform/base/settings.h"

using namespace zev;
using namespace zev::literals;

namespace {
class PictureTest : public ::testing::Test {
protected:
    void SetUp() override { resetSettings(); }
    void TearDown() override { resetSettings(); }
};
}  // namespace

TEST_F(PictureTest, ParseSplitsFunctionsAndTemplate) {
    Picture p = Picture::parse("@E 99,999.99");
    EXPECT_TRUE(p.fE);
    EXPECT_EQ(p.functions, "E");
    EXPECT_EQ(p.templ, "99,999.99");

    p = Picture::parse("@!");
    EXPECT_TRUE(p.fUpper);
    EXPECT_FALSE(p.hasTemplate());

    p = Picture::parse("@rk!\t!!X");  // letters ignore case; a Tab ends the functions
    EXPECT_TRUE(p.fR && p.fK && p.fUpper);
    EXPECT_EQ(p.templ, "!!X");

    p = Picture::parse("@s10Z");
    EXPECT_EQ(p.scrollWidth, 10);
    EXPECT_TRUE(p.fZ);

    p = Picture::parse("@() 999");
    EXPECT_TRUE(p.fParen && p.fParenRight);

    p = Picture::parse("@ 99,999.99");
    EXPECT_EQ(p.functions, "");
    EXPECT_EQ(p.templ, "99,999.99");

    p = Picture::parse("99.99 Uhr");
    EXPECT_EQ(p.functions, "");
    EXPECT_EQ(p.templ, "99.99 Uhr");
    EXPECT_FALSE(p.fR);
}

TEST_F(PictureTest, TransformNumbers) {
    struct Row {
        double v;
        const char* pic;
        const char* expected;
    };
    const Row rows[] = {
        {1234.5, "99,999.99", " 1,234.50"},
        {1234.5, "@E 99,999.99", " 1.234,50"},
        {-5, "@( 999", "( 5)"},
        {-5, "@) 999", " (5)"},
        {-7, "@( 99.9", "(7.0)"},
        {-1234, "@( 9999", "(234)"},
        {-1234.56, "@X 9,999.99", "1,234.56 DB"},
        {7, "@C 99.9", " 7.0 CR"},
        {-15, "9999", " -15"},
        {-15, "$999", "$-15"},
        {41, "$$$9", "$$41"},
        {41, "***9", "**41"},
        {15000, "9999", "****"},
        {99999, "9.999", "*.***"},
        {150, "99,999", "   150"},
        {0.8, ".9999", ".8000"},
        {-0.8, ".9999", ".****"},
        {41, "@B 9999", "41  "},
        {0, "@Z 9999", "    "},
        {-123.45, "999,999.99", "   -123.45"},
        // further cases
        {5, "@( 999", "  5"},
        {7, "@X 99", " 7"},
        {-7, "@C 99.9", "-7.0"},
        {1234567, "99,999", "**,***"},
        {1234567.891, "9,999,999.99", "1,234,567.89"},
        {12.5, "99.99 Uhr", "12.50 Uhr"},
        {41, "$$,$$9", "$$$$41"},
        {2.005, "9.99", "2.01"},
    };
    for (const Row& r : rows) EXPECT_EQ(transformN(r.v, 10, 0, r.pic), r.expected) << r.v << " \"" << r.pic << '"';
}

TEST_F(PictureTest, TransformNumbersWithoutTemplateUseDisplayAttributes) {
    EXPECT_EQ(transformN(100.2, 12, 1, ""), "       100.2");
    int width = 0, dec = 0;
    const double v = val("100.2", &width, &dec);
    EXPECT_EQ(transformN(v, width, dec, ""), "100.2");
    EXPECT_EQ(transformN(-5, 10, 0, "@("), "(        5)");
    EXPECT_EQ(transformN(1.5, 4, 1, "@E"), " 1,5");
    settings().fixed = true;
    EXPECT_EQ(transformN(1234.567, 14, 3, ""), "      1234.57");
}

TEST_F(PictureTest, NumberSeparatorsFollowTheLocaleExceptUnderE) {
    settings().decimalPoint = ',';
    settings().thousandsSep = '.';
    EXPECT_EQ(transformN(1234.5, 10, 0, "@ 99,999.99"), " 1.234,50");
    EXPECT_EQ(transformN(1234.5, 10, 0, "@E 99,999.99"), " 1.234,50");
    EXPECT_EQ(transformN(12.5, 13, 2, ""), "        12,50");
    const Picture p = Picture::parse("99,999.99");
    EXPECT_EQ(pictureDecimalChar(p), ',');
    EXPECT_EQ(pictureThousandsChar(p), '.');
}

TEST_F(PictureTest, TransformCharacters) {
    struct Row {
        std::string v;
        const char* pic;
        std::string expected;
    };
    const Row rows[] = {
        {"abc", "@!", "ABC"},
        {"Hello", "@S3", "Hel"},
        {"5551234", "@R 999-9999", "555-1234"},
        {"abc", "@R !!!!", "ABC "},
        {"Hallo   ", "!!A!!", "HAlLO"},
        // further cases
        {"müller"_cp, "@!", "MÜLLER"_cp},
        {"abcdef", "XX", "ab"},
        {"ab", "XXXX", "ab"},
        {"5551234", "999-9999", "555-234"},  // without @R a literal consumes a character
        {"tyxn", "YYYY", "YYNN"},
        {"ab", "@R X-X-X", "a-b- "},
        {"  ab", "@B", "ab  "},
        {"abc", "@Z", "   "},
        {"abcdef", "", "abcdef"},
    };
    for (const Row& r : rows) EXPECT_EQ(transformC(r.v, r.pic), r.expected) << r.v << " \"" << r.pic << '"';
}

TEST_F(PictureTest, TransformDatesAndLogicals) {
    const DayNum d = makeDate(1992, 5, 9);
    EXPECT_EQ(transformD(d, "@E"), "09/05/92");  // format mm/dd/yy
    EXPECT_EQ(transformD(d, ""), "05/09/92");
    EXPECT_EQ(transformD(d, "@D"), "05/09/92");
    EXPECT_EQ(transformD(d, "DD.MM.YYYY"), "09.05.1992");
    EXPECT_EQ(transformD(0, "DD.MM.YYYY"), "  .  .    ");
    EXPECT_EQ(transformD(d, "@Z"), "        ");
    setDateFormat("dd.mm.yyyy");
    EXPECT_EQ(transformD(d, ""), "09.05.1992");

    EXPECT_EQ(transformL(true, "Y"), "Y");
    EXPECT_EQ(transformL(false, "L"), "F");
    EXPECT_EQ(transformL(true, ""), "T");
    EXPECT_EQ(transformL(false, "YYY"), "N");        // only the first position
    EXPECT_EQ(transformL(true, "@R [Y]"), "[Y]");
    EXPECT_EQ(transformL(true, "@Z L"), " ");
}

TEST_F(PictureTest, DefaultTemplates) {
    setDateFormat("dd.mm.yyyy");
    EXPECT_EQ(dateTemplate(), "99.99.9999");
    EXPECT_EQ(numericTemplate(8, 2), "99999.99");
    EXPECT_EQ(numericTemplate(10, 0), "9999999999");
    EXPECT_EQ(numericTemplate(13, 2), "9999999999.99");
    setDateFormat("dd.mm.yy");
    EXPECT_EQ(transformC("010203", "@RD"), "01.02.03");  // @D takes the date picture
}

TEST_F(PictureTest, EditablePositionsAndAcceptedKeys) {
    struct Row {
        char templ;
        char type;
        std::string keys;
        std::string refused;
    };
    const Row rows[] = {
        {'X', 'C', "a1 -" + "ä"_cp, ""},
        {0, 'C', "a1 -", ""},
        {'!', 'C', "a1 -", ""},
        {'A', 'C', "aZ" + "äß"_cp, "1 -"},
        {'N', 'C', "aZ19" + "ö"_cp, " -."},
        {'9', 'C', "09", "a -."},
        {'#', 'C', "09 .+-", "a"},
        {'L', 'C', "tTfFyYnN", "ax1"},
        {'Y', 'C', "yYnN", "tTfF1"},
        {'9', 'N', "09-", "a .,+"},
        {'#', 'N', "09-", "a ."},
        {'$', 'N', "5-", "a"},
        {'*', 'N', "5-", "a"},
        {'9', 'D', "09", "a-./"},
        {'D', 'D', "3", "a"},
        {'y', 'D', "3", "a"},
        {'L', 'L', "tTfFyYnN", "ax1"},
        {'Y', 'L', "yYnN", "tTfF"},
    };
    for (const Row& r : rows) {
        EXPECT_TRUE(isEditablePos(r.templ, r.type)) << r.templ << r.type;
        for (char c : r.keys)
            EXPECT_TRUE(pictureAccepts(r.templ, r.type, static_cast<unsigned char>(c))) << r.templ << r.type << c;
        for (char c : r.refused)
            EXPECT_FALSE(pictureAccepts(r.templ, r.type, static_cast<unsigned char>(c))) << r.templ << r.type << c;
    }
    for (char type : {'C', 'N', 'D', 'L'})
        for (char literal : {'-', '.', '/', ',', ' ', 'U'}) {
            EXPECT_FALSE(isEditablePos(literal, type)) << literal << type;
            EXPECT_FALSE(pictureAccepts(literal, type, '1')) << literal << type;
        }
    EXPECT_FALSE(isEditablePos('A', 'N'));  // letters are literals in number templates
    EXPECT_FALSE(isEditablePos('D', 'C'));
}

TEST_F(PictureTest, StoredCharacterCase) {
    const char ae = "ä"_cp[0], AE = "Ä"_cp[0];
    EXPECT_EQ(pictureStoreChar('!', 'C', false, static_cast<unsigned char>(ae)), AE);
    EXPECT_EQ(pictureStoreChar('X', 'C', true, static_cast<unsigned char>(ae)), AE);
    EXPECT_EQ(pictureStoreChar('X', 'C', false, static_cast<unsigned char>(ae)), ae);
    EXPECT_EQ(pictureStoreChar('Y', 'C', false, 'y'), 'Y');
    EXPECT_EQ(pictureStoreChar('L', 'L', false, 't'), 'T');
    EXPECT_EQ(pictureStoreChar('9', 'N', false, '5'), '5');
}
