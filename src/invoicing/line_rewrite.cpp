#include "invoicing/line_rewrite.h"

#include <vector>

#include "invoicing/common.h"
#include "invoicing/running_sums.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/vars.h"
#include "start/table_routines.h"

namespace zev::invoicing {

std::string lineNumberText(uint32_t recno) { return recno > kLastLineNumber ? std::string() : strNum(recno, 2, 0); }

Value R3TSatzLese() {
    rdd::WorkArea& a = rdd::workspace().current();
    std::vector<Value> values;
    values.reserve(a.fieldCount());
    for (int n = 1; n <= a.fieldCount(); ++n) values.push_back(a.fieldGet(n));
    return Value::array(std::move(values));
}

bool R3TSatzEinfg(bool lDel) {
    rdd::WorkArea& a = rdd::workspace().current();
    const int nA = a.number();
    const uint32_t nRec = a.eof() ? a.lastRec() + 1 : a.recNo();
    Satzappend();
    const Value blank = R3TSatzLese();
    std::vector<Value> lines;
    lines.reserve(a.lastRec() + 1);
    for (uint32_t r = 1; r <= a.lastRec(); ++r) {
        a.goTo(r);
        if (a.deleted()) continue;
        if (r == nRec) {
            if (!lDel) lines.push_back(blank), lines.push_back(R3TSatzLese());
        } else {
            lines.push_back(R3TSatzLese());
        }
    }
    a.zap();
    const bool sums = nA == kInvoiceCopy;
    if (sums)
        for (const char* n : {"nSumme", "nSumme0", "nSumme1", "nSumme2", "nSumme3"}) vars::assign(n, Value(0));
    const int zeile = a.fieldPos("zeile");
    for (const Value& line : lines) {
        Satzappend();
        const auto& items = line.arr()->items;
        for (size_t n = 0; n < items.size(); ++n) a.fieldPut(static_cast<int>(n) + 1, items[n]);
        if (zeile > 0) a.fieldPut(zeile, Value(lineNumberText(a.recNo())));
        if (sums) R3TSummenNach(nA, false);
    }
    if (sums) {
        vars::assign("nSumme", Value(round2(varNum("nSumme0") + varNum("nSumme3"))));
        showAllSums();
    }
    a.goTo(nRec);
    return true;
}

}  // namespace zev::invoicing
