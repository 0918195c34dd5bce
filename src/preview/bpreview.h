// BPreview: the modal "Vorschau-Dialog" that every Windows print of a sheet passes. It shows
// the pages in the page preview control on the left and the sheet parameter editor on the
// right, with the copies spin button and the buttons that print from the preview or end the
// dialog. Ending without printing empties the caller's list of sheet rows; the rows, the
// parameter rows and the variables they name carry the user's edits back to the caller.
#pragma once

#include "platform/rt/value.h"

namespace zev::preview {

// The first parameter row of a sheet without parameter table: the copies field.
Value defaultParamRow();

void BPreview(const Value& aBlattG, const Value& oDlg1, const Value& cCP, const Value& aSchrift,
              const Value& aParamG);

}  // namespace zev::preview
