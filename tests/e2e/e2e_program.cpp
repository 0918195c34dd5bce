// The whole program (MAIN, every subsystem, the offscreen platform) as a workstation of its
// own for the end-to-end tests, in the current directory; its user is scripted line by line
// through standard input. A command that acts is answered once the program waits for input
// again; a question is answered at once. Answers are one line each on standard output (the
// program's own output goes to standard error):
//   key <n> [<n> ...]   keys by their numbers (Enter 13, Ctrl+Y 25, Alt+X, ...)
//   type <text>         types a text (UTF-8)
//   click <field>       clicks the entry field of a field of best in the topmost window
//   press <caption>     clicks a push button (caption without "~") of the topmost window, else
//                       of the case window
//   answer <code>       presses the button of the standard dialog that is open
//   top                 "ok <title>|<shown texts>" of the topmost modal window
//   case                "ok <order number>" of the case in work area 1
//   field <name>        "ok <text>" of a field of that case as stored, trimmed
//   row                 "ok <description>" of the invoice editor's current line, trimmed
//   quit                ends the program at once (its tables are committed and closed)
//   dieat <k>           the process ends at once (as by kill -9, nothing closed) before the
//                       k-th write or truncation of a file counted from the first write of a
//                       save's journal (1: that write itself); "dieat 0" disarms it
// The first line is "ready" (the case window waits for input); when MAIN ends the last line
// is "end <quit|returned|error ...>".
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "e2e_fixture.h"
#include "invoicing/common.h"
#include "platform/rdd/journal.h"
#include "platform/rdd/workspace.h"
#include "start/table_routines.h"

namespace zev::e2e {
namespace {

// The fixture's views of the running program.
struct View : E2eTest {
    using E2eTest::button;
    using E2eTest::caseNumber;
    using E2eTest::caseText;
    using E2eTest::caseWindow;
    using E2eTest::control;
    using E2eTest::topText;
    using E2eTest::topTitle;
    using E2eTest::trimmed;
};

struct EndOfInput {};

// Ends the process at the k-th write of a file from a journal's first write on (k > 0).
void dieAt(int k) {
    if (k <= 0) {
        rdd::setFileOpHook({});
        return;
    }
    rdd::setFileOpHook([k, seen = 0](const std::string& path, rdd::FileOp op) mutable {
        if (op != rdd::FileOp::write && op != rdd::FileOp::truncate) return 0;
        if (seen == 0 && path.find("zevjournal-") == std::string::npos) return 0;
        if (++seen == k) {
            std::fprintf(stderr, "dieat: ends at write %d (%s)\n", k, path.c_str());
            ::_exit(137);
        }
        return 0;
    });
}

FILE* answers = nullptr;

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), answers);
    std::fflush(answers);
}

xbp::XbpPtr topOrCase() {
    xbp::XbpPtr top = xbp::modalTop();
    return top ? top : View::caseWindow();
}

// Turns one command into script actions; false for a question, answered here.
bool command(xbp::ScriptedUser& s, const std::string& line) {
    std::istringstream in(line);
    std::string cmd, rest;
    in >> cmd;
    std::getline(in >> std::ws, rest);
    if (cmd == "key") {
        std::istringstream keys(rest);
        for (int k; keys >> k;) s.key(k);
    } else if (cmd == "type") {
        s.type(cp850(rest));
    } else if (cmd == "click") {
        s.click([rest] {
            xbp::XbpPtr c = View::control(rest, topOrCase());
            if (!c) throw std::runtime_error("no field " + rest);
            return c;
        });
    } else if (cmd == "press") {
        const std::string caption = cp850(rest);
        s.click([caption] {
            xbp::XbpPtr b = View::button(caption, topOrCase());
            if (!b) b = View::button(caption);
            if (!b) throw std::runtime_error("no button " + caption);
            return b;
        });
    } else if (cmd == "answer") {
        s.answer(std::stoi(rest));
    } else if (cmd == "top") {
        say("ok " + View::topTitle() + "|" + View::topText());
        return false;
    } else if (cmd == "case") {
        say("ok " + std::to_string(static_cast<long>(View::caseNumber())));
        return false;
    } else if (cmd == "field") {
        say("ok " + View::caseText(rest));
        return false;
    } else if (cmd == "row") {
        rdd::WorkArea& copy = rdd::workspace().area(invoicing::kInvoiceCopy);
        say("ok " + (copy.used() && !copy.eof() ? View::trimmed(copy.fieldGet(copy.fieldPos("BEZEICH"))) : std::string()));
        return false;
    } else if (cmd == "quit") {
        throw EndOfInput{};
    } else if (cmd == "dieat") {
        dieAt(std::stoi(rest));
        say("ok");
        return false;
    } else {
        say("error " + cmd);
        return false;
    }
    return true;
}

// The action the script ends with: answers the command before, reads commands until one
// acts, and ends the script again with itself.
void next(xbp::ScriptedUser& s, const std::string& answer) {
    say(answer);
    std::string line;
    for (;;) {
        if (!std::getline(std::cin, line)) throw EndOfInput{};
        try {
            if (command(s, line)) break;
        } catch (const std::exception& e) {
            say(std::string("error ") + e.what());
        }
    }
    s.check([&s] { next(s, "ok"); });
}

}  // namespace
}  // namespace zev::e2e

int main() {
    using namespace zev;
    using namespace zev::e2e;
    // Answers go to the test alone; whatever else the program writes goes to standard error.
    answers = ::fdopen(::dup(1), "w");
    ::dup2(2, 1);
    xbp::ensureApp();
    registerEverything();
    setErrorHandler(nullptr);
    resetSettings();
    setDateFormat("dd.mm.yyyy");  // as the executable before MAIN
    setCentury(true);
    xbp::resetEventState();
    xbp::setDesktopSize({800, 600});
    // The tests shorten the lock wait of a save (seconds).
    if (const char* wait = std::getenv("ZEV_SAVE_LOCK_WAIT")) start::setSaveLockWait(std::atof(wait));
    xbp::ScriptedUser s;
    s.check([&s] { next(s, "ready"); });
    s.install();
    std::string how = "returned";
    try {
        start::startTableEngine();
        MAIN();
    } catch (const QuitProgram&) {
        how = "quit";
    } catch (const EndOfInput&) {
        how = "quit";
    } catch (const RtError& e) {
        how = "error " + e.info().text();
    } catch (const std::exception& e) {
        how = std::string("error ") + e.what();
    }
    xbp::ScriptedUser::uninstall();
    start::closeAllTables();
    say("end " + how);
    return 0;
}
