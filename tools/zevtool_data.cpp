// zevtool mkdata <text-folder> <working-directory>: builds the tables of a folder of text
// files (install/default/FORMAT.md) into a working directory.
// zevtool dump <table>: prints a table in the same text form.
#include <sys/stat.h>

#include <chrono>
#include <iostream>
#include <string>

#include "platform/base/cp850.h"
#include "platform/base/file_rights.h"
#include "platform/macro/macro.h"
#include "platform/rdd/journal.h"
#include "platform/rdd/lock_probe.h"
#include "platform/rdd/station_waits.h"
#include "platform/rdd/text_tables.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/error.h"

using namespace zev::literals;

namespace {
// The tool asks nobody: a wait for another workstation (its rollback of a save, a lock it
// holds while nothing goes on) goes on until it ends (or Ctrl+C), and is named on stderr once.
// A save's journal this account cannot read is not waited for: the tool says so and ends
// (the error names the file and the right), having changed nothing.
class ToldWaits : public zev::rdd::WaitHooks {
public:
    bool waiting(const zev::rdd::StationWait& w, std::chrono::milliseconds) override {
        if (w.kind == zev::rdd::StationWait::Kind::unreadable) return false;
        if (told_) return true;
        told_ = true;
        std::cerr << zev::toUtf8("zevtool wartet auf " + zev::rdd::stationText(w) +
                                 (w.what.empty() ? std::string() : " (" + w.what + ")") + " ...\n");
        return true;
    }
    void waitOver() override { told_ = false; }

private:
    bool told_ = false;
};
}  // namespace

// The tool reads and writes the tables of a directory as a workstation does: a save that a
// workstation left unfinished when it died is undone first (or waited for while another
// workstation undoes it), and every journal is watched from then on. The saves undone are
// named on stderr; the interrupted workstation's next start tells its clerk as well.
void zevtoolRollBackLeftSaves(const std::string& dir) {
    static ToldWaits waits;
    zev::rdd::setWaitHooks(&waits);
    // A name of the program's under which lies no plain file is left alone, said once.
    zev::rdd::setNoPlainFileHook([](const std::string& path, unsigned mode) {
        std::string text = zev::noPlainFileText(path, mode);
        for (size_t at; (at = text.find(" ; ")) != std::string::npos;) text.replace(at, 3, " ");
        std::cerr << zev::toUtf8("zevtool: " + text + "\n");
    });
    for (const std::string& d : zev::rdd::rollBackLeftJournalsAsTool(dir))
        if (!d.empty())
            std::cerr << zev::toUtf8("Die Speicherung \"" + d + "\" wurde unterbrochen und rückgängig gemacht\n"_cp);
}

namespace {

// `dir`: the directory whose tables the command reads or writes (the saves left unfinished
// there are undone first; a directory not yet made has none).
template <class F>
int guarded(const std::string& dir, F&& f) {
    try {
        zev::rdd::installTableEngine();
        zev::macro::registerStandardFunctions();
        struct stat st {};
        if (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) zevtoolRollBackLeftSaves(dir);
        f();
        return 0;
    } catch (const zev::rdd::TextTableError& e) {
        std::cerr << e.what() << "\n";
    } catch (const zev::RtError& e) {
        std::cerr << zev::toUtf8(e.info().text()) << "\n";
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
    }
    return 1;
}

}  // namespace

int zevtoolMkdata(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "Aufruf: zevtool mkdata <Textordner> <Arbeitsverzeichnis>\n";
        return 2;
    }
    return guarded(argv[3], [&] { zev::rdd::makeTablesFromText(argv[2], argv[3]); });
}

int zevtoolDump(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "Aufruf: zevtool dump <Tabelle>\n";
        return 2;
    }
    return guarded(".", [&] { zev::rdd::dumpTable(argv[2], std::cout); });
}
