// Stored button programs that fail while they run, whatever the error: a bound of the
// expression evaluator (the recursion bound, the memory bound of long texts), an unknown
// function or variable, a wrong type, an argument error, a syntax error, a work area not in
// use. The error is told, goes to the error log, and ends that program only: the clerk is
// back on the case window the button stands on, what was typed there is stored, and the
// program goes on to its normal end.
#include <fstream>
#include <iterator>

#include "e2e_fixture.h"
#include "platform/macro/limits.h"
#include "platform/xbp/dialogs.h"
#include "start/error_handler.h"

namespace zev::e2e {
namespace {

class ButtonProgramErrors : public E2eTest {
protected:
    // The stored program of the case window's button with this caption.
    void setProgram(const std::string& caption, const std::string& program) {
        withTable("s_best", [&](rdd::WorkArea& a) {
            for (a.goTop(); !a.eof(); a.skip(1))
                if (trimmed(a.fieldGet(a.fieldPos("FIELD_NAME"))) == caption) {
                    a.fieldPut(a.fieldPos("TEXT"), Value(program));
                    a.commit();
                }
        });
    }
    static std::string fileText(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(ButtonProgramErrors, AFailingProgramEndsAloneAndTheCaseWindowGoesOn) {
    struct Case {
        const char* name;
        const char* program;
        std::string told;
    } programs[] = {
        {"recursion", "{|| b := {|n| Eval(b, n + 1)}, Eval(b, 1)}", "Ausdruck zu tief verschachtelt (Rekursion)"_cp},
        {"memory", "{|| a := Array(64), AEval(a, {|x, i| a[i] := Replicate(Chr(64 + i % 26), 1000000)})}",
         "Speichergrenze für Zeichenketten erreicht"_cp},
        {"unknown function", "GibtEsNicht(1)", "Unbekannte Funktion: GibtEsNicht"},
        {"unknown function, code block", "{|| GibtEsNicht(2)}", "Unbekannte Funktion: GibtEsNicht"},
        {"type mismatch", "1 + \"a\"", "Argumentfehler: +"},
        {"unknown variable", "GibtEsAuchNicht + 1", "Variable existiert nicht: GibtEsAuchNicht"},
        {"argument error", "SubStr(1, 2)", "Argumentfehler: SUBSTR"},
        {"array bound", "{|| a := {1}, a[5] := 2}", "Bereichsfehler"},
        {"no method", "(1):Zeige()", "Keine exportierte Methode: Zeige"},
        {"syntax", "1 +", "Syntaxfehler: Ausdruck unvollständig"_cp},
        {"work area not in use", "(99)->(DbGoto(1))", "Arbeitsbereich nicht belegt"},
    };
    // The program's own error handler, as the executable installs it.
    struct Handler {
        ErrorHandler before;
        ~Handler() { setErrorHandler(std::move(before)); }
    } handler{setErrorHandler(start::programErrorHandler)};
    // The long texts may take 16 MB more than now: the second program meets the bound at
    // the 17th of its texts.
    struct Budget {
        size_t before;
        ~Budget() { macro::setMemoryBudget(before); }
    } budget{macro::setMemoryBudget(macro::heldBytes() + (16u << 20))};
    int n = 0;
    for (const Case& c : programs) {
        SCOPED_TRACE(c.name);
        setProgram("~Versicherungen", c.program);
        const size_t logged = fileText("fehler.log").size();
        const std::string firstName = "Elke " + std::to_string(++n);
        xbp::ScriptedUser s;
        s.click([] { return control("VORNAME"); });
        s.key(xbp::xbeK_HOME).key(xbp::xbeK_CTRL_Y).type(firstName);
        press(s, "Versicherungen");
        s.check([&c] {
            EXPECT_EQ(topTitle(), "Laufzeitfehler");
            const std::string text = topText();
            EXPECT_NE(text.find(c.told), std::string::npos) << text;
            EXPECT_NE(text.find("Das Programm der Schaltfläche \"Versicherungen\" wurde abgebrochen."_cp),
                      std::string::npos)
                << text;
        });
        s.answer(xbp::XBPMB_RET_OK);
        s.check([&firstName] {
            EXPECT_EQ(xbp::modalTop(), xbp::XbpPtr(caseWindow())) << topTitle();
            EXPECT_EQ(caseNumber(), 1042);
            EXPECT_EQ(shown("VORNAME"), firstName);
            EXPECT_EQ(trimmed(cases().fieldGet(cases().fieldPos("VORNAME"))), firstName);
        });
        quit(s);
        EXPECT_EQ(runProgram(s), "quit");
        EXPECT_TRUE(s.done());
        EXPECT_EQ(trimmed(caseField(1042, "VORNAME")), firstName);
        const std::string entry = fileText("fehler.log").substr(logged);
        EXPECT_NE(entry.find("Beschreibung: " + c.told.substr(0, c.told.find(':'))), std::string::npos) << entry;
    }
}


// An error the evaluator hands to the error handler with a default value (a division by
// zero): the question offers to give up the button's program, not the whole program. Yes
// gives it up (the rest of it does not run, the error is logged) and the clerk stays on the
// case window; No goes on with the default value to the program's end.
TEST_F(ButtonProgramErrors, AnErrorAskedAboutGivesUpTheButtonsProgramOnly) {
    struct Handler {
        ErrorHandler before;
        ~Handler() { setErrorHandler(std::move(before)); }
    } handler{setErrorHandler(start::programErrorHandler)};
    struct Case {
        const char* name;
        int answer;
        const char* rest;  // what the rest of the program stores in the first name, or ""
    } answers[] = {
        {"given up", xbp::XBPMB_RET_YES, ""},
        {"gone on", xbp::XBPMB_RET_NO, "Nachher"},
    };
    setProgram("~Versicherungen", "{|| x := 1 / 0, best->vorname := \"Nachher\"}");
    for (const Case& c : answers) {
        SCOPED_TRACE(c.name);
        const size_t logged = fileText("fehler.log").size();
        xbp::ScriptedUser s;
        press(s, "Versicherungen");
        s.check([] {
            EXPECT_EQ(topTitle(), "Laufzeitfehler");
            const std::string text = topText();
            // Proper lines: what failed, the expression, an empty line and the question.
            EXPECT_NE(text.find("|Division durch Null: /|Ausdruck: "), std::string::npos) << text;
            EXPECT_NE(text.find("||Das Programm der Schaltfläche \"Versicherungen\" abbrechen?|"_cp), std::string::npos)
                << text;
            EXPECT_EQ(text.find(';'), std::string::npos) << text;
            EXPECT_EQ(text.find("Programm beenden?"), std::string::npos) << text;
        });
        s.answer(c.answer);
        s.check([&c] {
            EXPECT_EQ(xbp::modalTop(), xbp::XbpPtr(caseWindow())) << topTitle() << " " << topText();
            EXPECT_EQ(caseNumber(), 1042);
            if (*c.rest) EXPECT_EQ(trimmed(cases().fieldGet(cases().fieldPos("VORNAME"))), c.rest);
            else EXPECT_NE(trimmed(cases().fieldGet(cases().fieldPos("VORNAME"))), "Nachher");
        });
        quit(s);
        EXPECT_EQ(runProgram(s), "quit");
        const std::string entry = fileText("fehler.log").substr(logged);
        if (c.answer == xbp::XBPMB_RET_YES) EXPECT_NE(entry.find("Division durch Null"), std::string::npos) << entry;
        else EXPECT_EQ(entry, "");
    }
}

}  // namespace
}  // namespace zev::e2e
