// Rules of the bound controls that depend on their arguments alone.
#pragma once

#include <optional>
#include <string>

namespace zev::masks {

// How an entry field of a mask (MGetX) is bound.
enum class GetBinding {
    Array,       // y = 0: element nA of the array aPPTxt
    UpperField,  // character field of a "U" row: values are stored upper-cased
    Field,       // the field y of work area nA
    None         // memo or missing field: no data link
};

struct GetRule {
    GetBinding binding = GetBinding::None;
    std::optional<std::string> picture;  // none: the entry field's default
    bool operator==(const GetRule&) const = default;
};

// By the field position y, the field's type (0 when missing), the FIELD_TYPE of the mask
// row being built, the row's length nFa and its picture.
GetRule getRuleFor(int y, char fieldType, const std::string& rowFieldType, double nFa,
                   const std::string& cPicture);

// Picture of a numeric field without a picture of its own, by its length: 3 "999",
// 5 "99.99 Uhr", 6 "999999", 8 "99,999.99", 10 "9,999,999.99", other lengths none.
std::optional<std::string> numericPictureFor(double nFa);

// Text options of an MStatic: 6 (right-aligned, vertically centred) for a text (type 1 or
// none), 1 for every other type.
int staticOptionsFor(int nType);

}  // namespace zev::masks
