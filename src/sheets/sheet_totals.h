// The totals of a sheet, recomputed before every main-pass row of a layout: the grand total
// of the groups, the case's invoice totals and their other-currency twins.
#pragma once

namespace zev::sheets {

// Sets nGS, nGSA, nGRS, nGRSA, nGRSV (and nGSN in KAVELX.EXE) from the group totals and the
// case record in work area 1, then their twins and nS1h .. nS3h, each rounded to 2 decimals.
void computeTotals();

}  // namespace zev::sheets
