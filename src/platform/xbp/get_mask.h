// The layout of a GET edit buffer: which positions are editable under the picture, how a
// value becomes the buffer and how the buffer becomes a value again (unTransform).
// Positions are 0-based here; the Get object speaks 1-based to its users.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/picture.h"
#include "platform/rt/value.h"

namespace zev::xbp {

class GetMask {
public:
    GetMask() = default;
    // `type` is the value type at focus time (C N D L); `value` gives the default template
    // of a number (its width and decimals) and nothing else.
    GetMask(const Value& picture, char type, const Value& value);

    char type() const { return type_; }
    const Picture& picture() const { return pic_; }
    const std::string& templ() const { return templ_; }

    // The edit buffer of a value (Transform with the editing picture).
    std::string format(const Value& v) const;
    // The buffer read back into a value of the mask's type; `original` supplies the rest of
    // a text that the buffer does not cover and the display width of numbers.
    Value unTransform(std::string_view buffer, const Value& original) const;
    // The buffer with every editable position emptied (C blanks, N blanks, D blank date).
    std::string blank(std::string_view buffer) const;
    // A date buffer holds no valid date and is not the blank date.
    bool badDate(std::string_view buffer) const;

    // Template character at a buffer position (0 = "no template here").
    char templAt(std::size_t i) const;
    bool editable(std::string_view buffer, int i) const;
    bool accepts(int i, unsigned char c) const;
    char storeChar(int i, unsigned char c) const;

    // First / last editable position, -1 when there is none.
    int firstEditable(std::string_view buffer) const;
    int lastEditable(std::string_view buffer) const;
    // Next editable position after i / before i, -1 when there is none.
    int nextEditable(std::string_view buffer, int i) const;
    int prevEditable(std::string_view buffer, int i) const;
    // Last position of the run of editable positions that holds i.
    int runEnd(std::string_view buffer, int i) const;
    // Position of the number's decimal point, or the buffer length when it has none.
    int decimalIndex(std::string_view buffer) const;

private:
    std::string editPicture() const;
    Value numberFrom(std::string_view buffer, const Value& original) const;
    Value textFrom(std::string_view buffer, const Value& original) const;
    DayNum dateFrom(std::string_view buffer) const;

    Picture pic_;
    std::string templ_;  // effective template (defaults for N and D filled in)
    char type_ = 'U';
};

}  // namespace zev::xbp
