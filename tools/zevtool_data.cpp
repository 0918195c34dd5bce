// zevtool mkdata <text-folder> <working-directory>: builds the tables of a folder of text
// files (install/default/FORMAT.md) into a working directory.
// zevtool dump <table>: prints a table in the same text form.
#include <iostream>

#include "platform/base/cp850.h"
#include "platform/macro/macro.h"
#include "platform/rdd/text_tables.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/error.h"

namespace {

template <class F>
int guarded(F&& f) {
    try {
        zev::rdd::installTableEngine();
        zev::macro::registerStandardFunctions();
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
    return guarded([&] { zev::rdd::makeTablesFromText(argv[2], argv[3]); });
}

int zevtoolDump(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "Aufruf: zevtool dump <Tabelle>\n";
        return 2;
    }
    return guarded([&] { zev::rdd::dumpTable(argv[2], std::cout); });
}
