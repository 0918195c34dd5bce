// The rules of the letter that need no window: the text program's command, the layout digits
// and the wrapping of a text block.
#include <gtest/gtest.h>

#include "insurance/printouts.h"

namespace zev::insurance {
namespace {

using Cmd = std::vector<std::string>;

TEST(TextProgram, WindowsProgramsAndAnEmptySettingOpenWithTheDesktopsOpener) {
    const std::vector<std::pair<std::string, Cmd>> cases = {
        {"", {"xdg-open"}},
        {"   ", {"xdg-open"}},
        {"WordPad.exe", {"xdg-open"}},
        {"NOTEPAD.EXE /p", {"xdg-open"}},
        {"edit.com", {"xdg-open"}},
        {"brief.BAT", {"xdg-open"}},
        {"xdg-open", {"xdg-open"}},
        {"libreoffice --writer", {"libreoffice", "--writer"}},
        {"  gedit   -s  ", {"gedit", "-s"}},
        // The setting names the program that runs, here a shell; quotes are not parsed, the
        // words are split at blanks as they stand.
        {"sh -c 'rm -rf x'", {"sh", "-c", "'rm", "-rf", "x'"}},
    };
    for (const auto& [setting, cmd] : cases) EXPECT_EQ(textProgramCommand(setting), cmd) << setting;
}

TEST(LetterLayout, DigitsOrZero) {
    const std::vector<std::pair<std::string, std::vector<int>>> cases = {
        {"20111", {2, 0, 1, 1, 1}}, {"00000", {0, 0, 0, 0, 0}}, {"9 x3", {9, 0, 0, 3, 0}}, {"", {0, 0, 0, 0, 0}}};
    for (const auto& [f12, digits] : cases) {
        const LetterLayout l = letterLayout(f12);
        EXPECT_EQ(std::vector<int>(l.d, l.d + 5), digits) << f12;
    }
}

TEST(TextBlock, LinesBreakAtTheLastBlankThatFitsAndLongWordsAreCut) {
    using L = std::vector<std::string>;
    EXPECT_EQ(wrapTextBlock("eins\r\n\r\nzwei  \r\n"), (L{"eins", "", "zwei"}));
    EXPECT_EQ(wrapTextBlock("aaa bbb ccc", 7), (L{"aaa bbb", "ccc"}));
    EXPECT_EQ(wrapTextBlock("aaa bbbb ccc", 7), (L{"aaa", "bbbb", "ccc"}));
    EXPECT_EQ(wrapTextBlock("abcdefghij kl", 4), (L{"abcd", "efgh", "ij", "kl"}));
    EXPECT_EQ(wrapTextBlock(std::string(65, 'a')), (L{std::string(65, 'a')}));
    EXPECT_EQ(wrapTextBlock("ohne Zeilenende"), (L{"ohne Zeilenende"}));
    EXPECT_EQ(wrapTextBlock(""), L{});
}

}  // namespace
}  // namespace zev::insurance
