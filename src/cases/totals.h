// SummenSetzen: rebuilds the money totals of every case from its insurance entries (vv) and
// invoice lines (auftr) in one pass over each table, with the case table open exclusively.
// Only the leading currency's fields (named by the CurrencyFieldNames) are written.
#pragma once

#include <string>

namespace zev {

namespace rdd {
class WorkArea;
}

void SummenSetzen();

namespace cases {

// The field names the recomputation reads and writes (the CurrencyFieldNames' values).
struct TotalFields {
    std::string paid;          // b_b_g: vv paid amount
    std::string lineAmount;    // b_g: auftr line amount
    std::string insurance;     // v_m
    std::string invoice[4];    // r_b_0 .. r_b_3
    std::string invoiceSum;    // r_s
    std::string balance;       // t_l
};
// From the global variables b_b_g, b_g, v_m, r_b_0 .. r_b_3, r_s and t_l.
TotalFields leadingTotalFields();

// Which total an invoice line counts into: " " and "0" the main invoice (0), "1" to "3" the
// supplementary invoices; -1 for any other invoice number.
int invoiceSlot(const std::string& rn);

// The two passes over tables already open in index order; `cases` is sought by order number
// ("str(auftrnr,6,0)"). Each goes from the first record of its table to the end.
void sumInsurance(rdd::WorkArea& vv, rdd::WorkArea& cases, const TotalFields& f);
void sumInvoices(rdd::WorkArea& auftr, rdd::WorkArea& cases, const TotalFields& f);

}  // namespace cases
}  // namespace zev
