// The decisions of the case helpers that need no table: prompt answers of the new order,
// search inputs of the case search, and the copy rules of the address pick.
#include "cases/address_rules.h"
#include "cases/order_answer.h"
#include "cases/search_input.h"

#include <gtest/gtest.h>

#include "platform/base/cp850.h"

namespace zev::cases::test {
namespace {

using namespace zev::literals;

TEST(OrderAnswer, ReadsNumberAndAction) {
    struct Case {
        const char* answer;
        double number;
        OrderAction action;
    } cases[] = {
        {"4711", 4711, OrderAction::NewCase},
        {"815a", 815, OrderAction::NewCase},
        {"B 4711", 4711, OrderAction::Copy},
        {"b:4711", 4711, OrderAction::Copy},
        {"B4711", 711, OrderAction::Copy},       // characters 3 to 8
        {"B 1234567", 123456, OrderAction::Copy},
        {"B", 0, OrderAction::Copy},
        {"0", 0, OrderAction::None},
        {"X", 0, OrderAction::None},
        {"", 0, OrderAction::None},
    };
    for (const Case& c : cases) {
        OrderAnswer a = readOrderAnswer(c.answer);
        EXPECT_EQ(a.number, c.number) << c.answer;
        EXPECT_EQ(a.action, c.action) << c.answer;
    }
}

TEST(OrderAnswer, PromptRefusesLongTakenAndNumberlessCopies) {
    EXPECT_EQ(judgeOrderAnswer(readOrderAnswer("1234567"), false), PromptVerdict::TooLong);
    EXPECT_EQ(judgeOrderAnswer(readOrderAnswer("815"), true), PromptVerdict::Taken);
    EXPECT_EQ(judgeOrderAnswer(readOrderAnswer("B 815"), true), PromptVerdict::Taken);
    EXPECT_EQ(judgeOrderAnswer(readOrderAnswer("B"), true), PromptVerdict::NoNumber);  // nothing taken
    EXPECT_EQ(judgeOrderAnswer(readOrderAnswer("B x"), false), PromptVerdict::NoNumber);
    EXPECT_EQ(judgeOrderAnswer(readOrderAnswer("0"), true), PromptVerdict::Accept);  // creates nothing
    EXPECT_EQ(judgeOrderAnswer(readOrderAnswer("4711"), false), PromptVerdict::Accept);
    EXPECT_EQ(judgeOrderAnswer(readOrderAnswer("B 4711"), false), PromptVerdict::Accept);
}

TEST(SearchInput, ClassifiesNumbersLettersAndOthers) {
    SearchInput s = readSearchInput("815");
    EXPECT_EQ(s.kind, SearchKind::OrderNumber);
    EXPECT_EQ(s.text, "   815");
    EXPECT_EQ(s.order, 1);

    EXPECT_EQ(readSearchInput("").kind, SearchKind::Empty);

    struct Case {
        const char* in;
        int order;
        char key;
        std::string text;
    } lists[] = {
        {"v brunk", 2, 'V', "BRUNK"},
        {"vBrunk", 2, 'V', "RUNK"},  // without the blank the first letter is lost
        {"A meyer", 3, 'A', "MEYER"},
        {"s lange str", 4, 'S', "LANGE STR"},
        {"0815", 1, '0', "15"},
        {"x", 1, 'X', ""},
        {"v abcdefghijklmnopqrstuvwxyz0123", 2, 'V', "ABCDEFGHIJKLMNOPQRSTUVWXY"},
    };
    for (const Case& c : lists) {
        SearchInput l = readSearchInput(c.in);
        EXPECT_EQ(l.kind, SearchKind::List) << c.in;
        EXPECT_EQ(l.order, c.order) << c.in;
        EXPECT_EQ(l.keyLetter, c.key) << c.in;
        EXPECT_EQ(l.text, c.text) << c.in;
    }
    EXPECT_EQ(readSearchInput("v müller"_cp).text, "MÜLLER"_cp);
}

TEST(SearchInput, ListColumnsByKeyLetter) {
    auto names = [](char k) {
        std::string s;
        for (const ListColumn& c : caseListColumns(k)) s += c.field + ":" + std::to_string(c.width) + " ";
        return s;
    };
    EXPECT_EQ(names('V'), "AUFTRNR:4 GESTORBEN:6 NAME:12 VORNAME:10 STRASSE:12 PLZ_ORT:12 ");
    EXPECT_EQ(names('S'), names('V'));
    EXPECT_EQ(names('A'), "AUFTRNR:4 GESTORBEN:6 ANSP_NAME:12 ANSP_VNAME:10 ANSP_STR:12 ANSP_ORT:12 ");
    EXPECT_TRUE(caseListColumns('0').empty());
    EXPECT_EQ(caseListColumns('A')[2].heading, "Name (Auftraggeber)");
    EXPECT_EQ(caseListTitle("v Brunk"), "Vuvaderungsfall suchen zu  >v Brunk<");
}

TEST(AddressRules, VariantByCodeAndTargetNames) {
    EXPECT_EQ(copyVariant("w  ", "gkz", "preisgr"), CopyVariant::AtHome);
    EXPECT_EQ(copyVariant("W", "x", "y"), CopyVariant::AtHome);
    EXPECT_EQ(copyVariant("WA", "x", "y"), CopyVariant::Address);
    EXPECT_EQ(copyVariant("KKHT", "gkz1", "preisgr"), CopyVariant::CodeOnly);
    EXPECT_EQ(copyVariant("KKHT", "GKZ", "preisgr"), CopyVariant::PriceTerms);  // case counts
    EXPECT_EQ(copyVariant("KKHT", "verskz", "preisgruppe"), CopyVariant::PriceTerms);
    EXPECT_EQ(copyVariant("KKHT", "verskz", "name"), CopyVariant::Address);
    EXPECT_EQ(registerSources(CopyVariant::PriceTerms),
              (std::vector<std::string>{"VERSKZ", "PREISGR", "ABSCHLAG", "ZAHLBED"}));
    EXPECT_EQ(registerSources(CopyVariant::Address),
              (std::vector<std::string>{"VERSKZ", "NAME1", "STRASSE", "PLZ_ORT"}));
}

TEST(AddressRules, SpouseAsClientBySalutation) {
    EXPECT_EQ(spouseAsClient("Herr").salutation, "Frau");
    EXPECT_EQ(spouseAsClient("Herr Dr.").relation, "Ehefrau");
    EXPECT_EQ(spouseAsClient("Frau").salutation, "Herr");
    EXPECT_EQ(spouseAsClient("Frau").relation, "Ehemann");
    EXPECT_TRUE(spouseAsClient("Kind").salutation.empty());
    EXPECT_TRUE(spouseAsClient("herr").salutation.empty());
}

}  // namespace
}  // namespace zev::cases::test
