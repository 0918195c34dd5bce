// zevtool: the support tool of the installation.
//   zevtool eval '<expression>'   evaluates an expression in the current directory and prints
//                                  the result as the "?" command shows it (UTF-8)
//   zevtool mkdata / dump          tables (see zevtool_data.cpp)
#include <cstring>
#include <iostream>
#include <string>

#include "platform/base/cp850.h"
#include "platform/macro/macro.h"
#include "platform/macro/stdlib.h"
#include "platform/rt/error.h"
#include "platform/rt/vars.h"

#ifdef ZEVTOOL_HAS_DATA
#include "platform/rdd/workspace.h"
// Both take the whole command line; argv[1] is the command name.
int zevtoolMkdata(int argc, char** argv);
int zevtoolDump(int argc, char** argv);
// Before the tables of `dir` are read or written: the saves that workstations left unfinished
// undone (zevtool_data.cpp).
void zevtoolRollBackLeftSaves(const std::string& dir);
#endif

namespace {

int usage() {
    std::cerr << "Aufruf: zevtool eval '<Ausdruck>'\n";
#ifdef ZEVTOOL_HAS_DATA
    std::cerr << "        zevtool mkdata <Textordner> <Arbeitsverzeichnis>\n"
                 "        zevtool dump <Tabelle>\n";
#endif
    return 2;
}

int evalCommand(int argc, char** argv) {
    if (argc != 3) return usage();
    zev::macro::registerStandardFunctions();
#ifdef ZEVTOOL_HAS_DATA
    zev::rdd::installTableEngine();  // expressions see the tables of the current directory
#endif
    zev::PrivateFrame frame;  // variables the expression assigns end with the command
    try {
#ifdef ZEVTOOL_HAS_DATA
        zevtoolRollBackLeftSaves(".");
#endif
        zev::Value v = zev::macro::eval(zev::fromUtf8(argv[2]));
#ifdef ZEVTOOL_HAS_DATA
        // The tables are closed here, not by the end of the process, so that a failed write
        // or sync of what the expression changed is told.
        zev::rdd::workspace().closeAll();
#endif
        std::cout << zev::toUtf8(zev::macro::displayText(v)) << "\n";
        return 0;
    } catch (const zev::RtError& e) {
        std::cerr << zev::toUtf8(e.info().text()) << "\n";
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    std::string cmd = argv[1];
    if (cmd == "eval") return evalCommand(argc, argv);
#ifdef ZEVTOOL_HAS_DATA
    if (cmd == "mkdata") return zevtoolMkdata(argc, argv);
    if (cmd == "dump") return zevtoolDump(argc, argv);
#endif
    return usage();
}
