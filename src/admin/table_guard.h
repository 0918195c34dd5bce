// Opening the tables of the administration screens with a German message instead of the
// global error handler when another workstation holds them, and the tests before a
// definition table is taken for editing.
#pragma once

#include <functional>
#include <string>

#include "platform/rdd/work_area.h"

namespace zev::admin {

// Opens `table` exclusively in the current work area under `alias`; false (after the
// message "Die Datei <name> wird gerade an einem anderen Arbeitsplatz benutzt.") when
// another workstation holds it; a missing table says "Datei <name>.dbf nicht gefunden.".
bool openExclusive(const std::string& table, const std::string& alias);
// True when nobody holds the table (a missing file is free); the message otherwise.
bool tableFree(const std::string& table);
// The work copy s_temp is free; otherwise the message that the editor runs elsewhere.
bool workCopyFree();
// "Die Datei <name> wird gerade an einem anderen Arbeitsplatz benutzt."
void heldElsewhere(const std::string& name);
// "<name> ist keine Masken- oder Blatttabelle."
void notDefinitionTable(const std::string& name);
// "Datei <name>.dbf nicht gefunden."
void fileNotFound(const std::string& name);
// Opens a table shared (or as the global setting says when `asSetting`) in a free work area,
// runs fn on it and closes it again; the current area is kept. Nothing runs when it cannot
// be opened.
void withTableOpen(const std::string& table, bool asSetting, const std::function<void(rdd::WorkArea&)>& fn);

}  // namespace zev::admin
