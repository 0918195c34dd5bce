#include "admin/table_access.h"

namespace zev::admin {

bool hasField(const rdd::WorkArea& a, const std::string& name) { return a.used() && a.fieldPos(name) > 0; }

double fieldNumber(const rdd::WorkArea& a, const std::string& name) {
    if (!hasField(a, name)) return 0;
    Value v = a.fieldGet(a.fieldPos(name));
    return v.isNum() ? v.n() : 0;
}

std::string fieldText(const rdd::WorkArea& a, const std::string& name) {
    if (!hasField(a, name)) return {};
    Value v = a.fieldGet(a.fieldPos(name));
    return v.isChar() ? v.str() : std::string();
}

bool isEmptyValue(const Value& v) { return v.isNil() || v.empty(); }

std::string baseName(const std::string& name) {
    const size_t cut = name.find_last_of("\\/");
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

}  // namespace zev::admin
