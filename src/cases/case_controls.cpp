#include "cases/case_controls.h"

#include "platform/rdd/workspace.h"

namespace zev::cases {

namespace {

rdd::WorkArea& cases() { return rdd::workspace().area(1); }

int fieldPos(const std::string& field) { return cases().used() ? cases().fieldPos(field) : 0; }

}  // namespace

xbp::XbpPtr caseControl(const Value& oDlg1, const std::string& field) {
    const int pos = fieldPos(field);
    xbp::XbpPtr root = xbp::partOf(oDlg1);
    return pos > 0 && root ? root->childFromName(Value(pos)) : nullptr;
}

void showInControl(const Value& oDlg1, const std::string& field, const Value& v) {
    if (xbp::XbpPtr c = caseControl(oDlg1, field)) c->send("setData", {v});
}

Value caseField(const std::string& field) {
    const int pos = fieldPos(field);
    return pos > 0 ? cases().fieldGet(pos) : Value();
}

void putCaseField(const std::string& field, const Value& v) {
    if (const int pos = fieldPos(field); pos > 0) cases().fieldPut(pos, v);
}

}  // namespace zev::cases
