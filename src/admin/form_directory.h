// The form directory: the list of printable forms (BL_DIR, edited in place in work area 17)
// with the seven printer font slots of the printer table drubef (work area 22) beside it, the
// font dialog of one slot, and the edit forms of the settings record and of the printer
// table's first record.
#pragma once

#include <string>

#include "platform/rt/value.h"

namespace zev::admin {

bool FormularVerwaltung(const Value& oDlg1);
bool FormNeu(const Value& oDlg1);
bool FormEntf(const Value& oDlg1);
// Switches work area 17 to another table, keeping the clients registered with the area.
Value Inhalt(const std::string& cInhalt);

// Chooses the font of slot nFNr (1-7) in the font dialog and writes it into the slot's HP
// and Epson fields of the current drubef record; refills the list box.
void ZeichenSatz(const Value& oDlg1, const Value& oListBox, const Value& aF1, const Value& aF2, int nFNr);
// The family and point size a slot's font name presets ("10.ARIAL FETT" -> "ARIAL", 10).
std::pair<std::string, double> slotFont(const std::string& name);
// The slot text of a chosen font: size (at most 99) in two characters, ".", family, style.
std::string slotText(double points, const std::string& family, bool bold, bool italic);

void FVParam(const Value& oDlg1);
void FVParam2(const Value& oDlg1);

}  // namespace zev::admin
