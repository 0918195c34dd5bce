// The eight main tables: their index files and key expressions, the order in which the
// start-up maintenance packs and re-indexes them, the tables MAIN keeps open for the whole
// run, and the name patterns of the work copies whose leftovers are erased at start.
#pragma once

#include <string>
#include <vector>

namespace zev::start {

struct IndexDef {
    std::string file;  // index file name without extension
    std::string key;   // key expression
};

struct MainTable {
    std::string name;               // table file name without extension, also the alias
    std::vector<IndexDef> indexes;  // in the order they are built
};

// best, vv, auftr, art, vers, lzu, term, serie: the maintenance order.
const std::vector<MainTable>& mainTables();

// The table of that name (case-insensitive), or nullptr.
const MainTable* mainTable(const std::string& name);

// A table opened by MAIN in its fixed work area; the first index is the active order.
struct StartArea {
    int area;
    std::string table;
    std::vector<std::string> indexes;
};

// best (1), vv (2), auftr (3), vers (5), art (6), lzu (7), in opening order.
const std::vector<StartArea>& startAreas();

// The files the program opens at start and relies on for the whole run, which no stored
// program may replace, erase or write: the main tables and the settings table with their
// memo and index files, and the error log.
std::vector<std::string> startFiles();

// "R_*.dbf", "Auf5*.dbf", "V_*.dbf", "Se8*", in the order they are cleaned.
const std::vector<std::string>& workCopyPatterns();

}  // namespace zev::start
