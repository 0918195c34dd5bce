// The definition-table editor: a screen-mask table (S_*.dbf) or a sheet table (BL_*.dbf) is
// copied into the work copy s_temp (work area 16), edited there through a screen built from
// the editor's own mask, and copied back without its empty rows unless the user leaves with
// Esc. A screen mask's layout is drawn beside the form.
#pragma once

#include <string>

#include "platform/rt/value.h"

namespace zev::admin {

// Kind of definition table an editor mask works on, from the mask's name.
enum class TableKind { Masks, Sheets, None };
TableKind kindOfEditor(const std::string& cDat);

// The editor: cDat its own mask table, cForm the table to edit (may be empty). True always.
bool FilesEingabe(const Value& oDlg1, const std::string& cDat, const Value& cForm);
// A new blank row in the work copy, focus in the entry field of the table's first field.
bool FilesNeu(const Value& oDlg1);
// Marks the current row of the work copy deleted after the question.
bool FilesEntf(const Value& oDlg1);

// The rows that are written back: a mask row with a position, field name or text; a sheet
// row with a column, row, text or field. Evaluated on the current work area.
bool keepsRow(TableKind kind);

}  // namespace zev::admin
