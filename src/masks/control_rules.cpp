#include "masks/control_rules.h"

namespace zev::masks {

std::optional<std::string> numericPictureFor(double nFa) {
    if (nFa == 3) return "999";
    if (nFa == 5) return "99.99 Uhr";
    if (nFa == 6) return "999999";
    if (nFa == 8) return "99,999.99";
    if (nFa == 10) return "9,999,999.99";
    return std::nullopt;
}

GetRule getRuleFor(int y, char fieldType, const std::string& rowFieldType, double nFa,
                   const std::string& cPicture) {
    if (y == 0) return {GetBinding::Array, std::nullopt};
    switch (fieldType) {
        case 'C':
            return {rowFieldType == "U" ? GetBinding::UpperField : GetBinding::Field, std::nullopt};
        case 'L':
            return {GetBinding::Field, std::nullopt};
        case 'N':
            if (!cPicture.empty()) return {GetBinding::Field, cPicture};
            return {GetBinding::Field, numericPictureFor(nFa)};
        case 'D':
            return {GetBinding::Field, cPicture.empty() ? std::string("DD.MM.YYYY") : cPicture};
        default:
            return {GetBinding::None, std::nullopt};
    }
}

int staticOptionsFor(int nType) { return nType == 0 || nType == 1 ? 6 : 1; }

}  // namespace zev::masks
