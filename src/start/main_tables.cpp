#include "start/main_tables.h"

#include "platform/rt/object.h"
#include "start/error_handler.h"

namespace zev::start {

const std::vector<MainTable>& mainTables() {
    static const std::vector<MainTable> tables = {
        {"best",
         {{"xauftrnr", "str(auftrnr,6,0)"},
          {"xname", "Upper( name )"},
          {"xanspnam", "Upper( ansp_name )"},
          {"xstrasse", "Upper( strasse )"}}},
        {"vv", {{"xvvauf", "str(auftrnr,6,0)"}}},
        {"auftr", {{"xaufauf", "str(auftrnr,6,0) + kennz + zeile"}}},
        {"art", {{"xart_lei", "art_lei"}}},
        {"vers", {{"xverskz", "verskz"}}},
        {"lzu", {{"xlzu", "art_lei"}}},
        {"term", {{"xterm", "dtos(datum)"}}},  // in date order (year first)
        {"serie", {{"xserie", "str(zeile,2,0)"}}},
    };
    return tables;
}

const MainTable* mainTable(const std::string& name) {
    for (const MainTable& t : mainTables())
        if (upperName(t.name) == upperName(name)) return &t;
    return nullptr;
}

std::vector<std::string> startFiles() {
    std::vector<std::string> files = {"mwstdat.dbf", "mwstdat.dbt", kErrorLogFile};
    for (const MainTable& t : mainTables()) {
        files.push_back(t.name + ".dbf");
        files.push_back(t.name + ".dbt");
        for (const IndexDef& ix : t.indexes) files.push_back(ix.file + ".ntx");
    }
    return files;
}

const std::vector<StartArea>& startAreas() {
    static const std::vector<StartArea> areas = {
        {1, "best", {"xauftrnr", "xname", "xanspnam", "xstrasse"}},
        {2, "vv", {"xvvauf"}},
        {3, "auftr", {"xaufauf"}},
        {5, "vers", {"xverskz"}},
        {6, "art", {"xart_lei"}},
        {7, "lzu", {"xlzu"}},
    };
    return areas;
}

const std::vector<std::string>& workCopyPatterns() {
    // Se8 copies go whatever their extension, and also without one; an invoice copy goes
    // with its writing index; Ver2 and Auf3 are the copies a case copy passes its entries
    // and lines through.
    static const std::vector<std::string> patterns = {"R_*.dbf", "R_*.ntx",   "Auf5*.dbf", "V_*.dbf",
                                                      "Se8*",    "Ver2*.dbf", "Auf3*.dbf"};
    return patterns;
}

}  // namespace zev::start
