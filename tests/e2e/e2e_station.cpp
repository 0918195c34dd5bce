// A second workstation for the end-to-end tests: works on the tables of the current
// directory, shared, and takes commands from standard input, one per line, answering each
// with one line ("ok ..." or "error ..."):
//   lock <order>              locks the case's record (as an editor holding it)
//   put <order> <field> <text> writes a text field of the case under its record lock
//   unlock                    releases the record locks
//   create <order>            creates the case (unless it exists) under the new-number lock
//                             and keeps holding that lock
//   endcreate                 releases the new-number lock
//   hold <file>               opens the table exclusively and keeps it open (a work copy
//                             being edited on this workstation)
//   release                   closes it again
//   lockrec <table> <recno>   opens a table shared and locks one of its records
//   lockfile <table>          opens a table shared and locks the whole file
//   putrec <table> <recno> <field> <text>
//                             writes a text field of a record and keeps its lock
//   unlockrec                 releases those locks
//   count <table>             opens a table shared, answers "ok <visible records>", closes it
//   holdlock <file>           takes the lock a change of an index or memo file holds and
//                             keeps it (a workstation stopped in the middle of a change)
//   holdinsave <table> <index> <recno> <field> <text>
//                             changes a key field of a record in a save and keeps the save
//                             open, holding the index's lock (a workstation stopped in the
//                             middle of its save)
//   letgo                     lets it go (the save held is undone)
//   appendlock <table>        tries the table's append lock once: "ok" (and lets it go) or
//                             "error lock" while another workstation holds it
//   dieinsave <order> <field> <text>
//                             writes a text field of the case in the save "Rechnung zu
//                             Auftrag <order>" and dies (no answer) at the save's first sync
//                             of the table, its journal left behind
//   rollbackstalls            rolls back the journals of workstations that are gone, as a
//                             start does, and stops itself (SIGSTOP, a laptop put to sleep)
//                             at the rollback's first write, answering "stalled" before
//   quit
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "cases/new_order.h"
#include "platform/base/numbers.h"
#include "platform/base/settings.h"
#include "platform/macro/macro.h"
#include "platform/rdd/file_handle.h"
#include "platform/rdd/journal.h"
#include "platform/rdd/lock_offsets.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/error.h"

using namespace zev;

namespace {

rdd::WorkArea& best() { return rdd::workspace().area(1); }

std::unique_ptr<cases::NewNumberLock> newNumberLock;
std::unique_ptr<rdd::FileHandle> heldLock;
std::unique_ptr<rdd::Transaction> heldSave;

bool seekCase(double n) { return best().seek(Value(strN(n, 6, 0)), false); }

void say(const std::string& line) {
    std::cout << line << std::endl;
}

// Record and file locks in a table other than the cases (area 21).
bool tableCommand(const std::string& line) {
    std::istringstream in(line);
    std::string cmd, table;
    in >> cmd >> table;
    rdd::Workspace& ws = rdd::workspace();
    auto open = [&] {
        ws.select(21);
        return ws.current().used() || ws.use(false, table, "locked", true);
    };
    if (cmd == "lockrec" || cmd == "putrec") {
        uint32_t recno = 0;
        in >> recno;
        if (!open()) return say("error open"), true;
        ws.current().goTo(recno);
        if (!ws.current().lockRecord(recno)) return say("error lock"), true;
        if (cmd == "putrec") {
            std::string field, text;
            in >> field;
            std::getline(in >> std::ws, text);
            ws.current().fieldPut(ws.current().fieldPos(field), Value(text));
            ws.current().commit();
        }
        say("ok");
    } else if (cmd == "count") {
        ws.select(22);
        if (!ws.use(false, table, "counted", true)) return say("error open"), true;
        int n = 0;
        for (ws.current().goTop(); !ws.current().eof(); ws.current().skip(1)) ++n;
        ws.current().close();
        say("ok " + std::to_string(n));
    } else if (cmd == "appendlock") {
        rdd::FileHandle f = rdd::FileHandle::open(table + ".dbf", true);
        const bool got = f.tryLock(rdd::lockoff::kBase, 1, true);
        if (got) f.unlock(rdd::lockoff::kBase, 1);
        say(got ? "ok" : "error lock");
    } else if (cmd == "holdlock") {
        heldLock = std::make_unique<rdd::FileHandle>(rdd::FileHandle::open(table, true));
        say(heldLock->tryLock(rdd::lockoff::kBase, 1, true) ? "ok" : "error lock");
        return true;
    } else if (cmd == "holdinsave") {
        std::string index, field, text;
        uint32_t recno = 0;
        in >> index >> recno >> field >> text;
        if (!open()) return say("error open"), true;
        heldSave = std::make_unique<rdd::Transaction>("Gehalten");
        ws.current().orderListAdd(index);
        ws.current().goTo(recno);
        if (!ws.current().lockRecord(recno)) return say("error lock"), true;
        ws.current().fieldPut(ws.current().fieldPos(field), Value(text));
        ws.current().flushChanges();
        say("ok");
        return true;
    } else if (cmd == "letgo") {
        heldLock.reset();
        if (heldSave) {
            rdd::workspace().area(21).close();
            heldSave.reset();
        }
        say("ok");
        return true;
    } else if (cmd == "lockfile") {
        if (!open()) return say("error open"), true;
        say(ws.current().lockFile() ? "ok" : "error lock");
    } else if (cmd == "unlockrec") {
        ws.area(21).unlock();
        say("ok");
    } else {
        return false;
    }
    ws.select(1);
    return true;
}

void command(const std::string& line) {
    if (line.rfind("hold ", 0) == 0) {
        rdd::workspace().select(40);
        const bool ok = rdd::workspace().use(false, line.substr(5), "held", false);
        rdd::workspace().select(1);
        return say(ok ? "ok" : "error hold");
    }
    if (line == "release") {
        rdd::workspace().area(40).close();
        return say("ok");
    }
    if (tableCommand(line)) return;
    std::istringstream in(line);
    std::string cmd;
    double order = 0;
    in >> cmd >> order;
    if (cmd == "lock") {
        say(seekCase(order) && best().lockRecord(best().recNo()) ? "ok" : "error lock");
    } else if (cmd == "put") {
        std::string field, text;
        in >> field;
        std::getline(in >> std::ws, text);
        if (!seekCase(order) || !best().lockRecord(best().recNo())) return say("error put");
        best().fieldPut(best().fieldPos(field), Value(text));
        best().commit();
        say("ok");
    } else if (cmd == "unlock") {
        best().unlock();
        say("ok");
    } else if (cmd == "create") {
        if (!newNumberLock) newNumberLock = std::make_unique<cases::NewNumberLock>(best().table()->path());
        if (!seekCase(order)) {
            best().append();
            best().fieldPut(best().fieldPos("AUFTRNR"), Value(order));
            best().commit();
        }
        say("ok");
    } else if (cmd == "endcreate") {
        newNumberLock.reset();
        say("ok");
    } else if (cmd == "dieinsave") {
        std::string field, text, nr = strN(order, 6, 0);
        in >> field;
        std::getline(in >> std::ws, text);
        rdd::Transaction t("Rechnung zu Auftrag " + nr.erase(0, nr.find_first_not_of(' ')));
        if (!seekCase(order) || !best().lockRecord(best().recNo())) return say("error put");
        best().fieldPut(best().fieldPos(field), Value(text));
        rdd::setFileOpHook([](const std::string& path, rdd::FileOp op) {
            if (op == rdd::FileOp::sync && !rdd::isJournalName(path)) ::_exit(0);
            return 0;
        });
        t.commit();
        say("error the save ended");
    } else if (cmd == "rollbackstalls") {
        rdd::setFileOpHook([](const std::string&, rdd::FileOp op) {
            if (op != rdd::FileOp::write) return 0;
            say("stalled");
            ::raise(SIGSTOP);
            return 0;
        });
        rdd::rollBackLeftJournals(".");
        rdd::setFileOpHook({});
        say("ok");
    } else {
        say("error " + cmd);
    }
}

}  // namespace

int main() {
    rdd::installTableEngine();
    macro::registerStandardFunctions();
    settings().exclusive = false;
    settings().deleted = true;
    rdd::workspace().select(1);
    if (!rdd::workspace().use(false, "best", "best", true)) {
        say("error open");
        return 1;
    }
    best().orderListAdd("xauftrnr");
    say("ready");
    std::string line;
    while (std::getline(std::cin, line) && line != "quit") {
        try {
            command(line);
        } catch (const RtError& e) {
            say("error " + e.info().text());
        }
    }
    newNumberLock.reset();
    heldSave.reset();
    rdd::workspace().closeAll();
    return 0;
}
