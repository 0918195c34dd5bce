// `Vorschau_Ausgabe`: lays a sheet out for the preview, one retained segment per page in the
// given presentation space, measured on a space of the default printer; the page-count row
// is added to every page.
#pragma once

#include <string>

#include "platform/gra/pres_space.h"
#include "platform/rt/value.h"

namespace zev::sheets {

// Empties `aSegments` and fills it with the page segments in page order; returns it. When no
// printer can be opened for measuring, the pages are measured on the drawing space itself.
Value Vorschau_Ausgabe(const gra::XbpPresSpacePtr& oPrinterPS, const Value& aSegments, const Value& aBlatt,
                       const std::string& cCP, const Value& aSchrift);

}  // namespace zev::sheets
