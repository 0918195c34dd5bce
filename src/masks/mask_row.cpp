#include "masks/mask_row.h"

#include "masks/value_util.h"
#include "platform/base/numbers.h"
#include "platform/rt/hooks.h"

namespace zev::masks {

namespace {

std::string textField(const char* name) {
    Value v;
    if (!tableHooks().fieldGet(name, v) || !v.isChar()) return {};
    return rtrim(v.str());
}

double numField(const char* name) {
    Value v;
    if (!tableHooks().fieldGet(name, v) || !v.isNum()) return 0;
    return v.n();
}

bool logField(const char* name) {
    Value v;
    return tableHooks().fieldGet(name, v) && v.isLogical() && v.l();
}

// Val() of the characters of `s` from `from` on, at most `count` of them.
double valOf(const std::string& s, size_t from, size_t count = std::string::npos) {
    return from >= s.size() ? 0 : val(std::string_view(s).substr(from, count));
}

}  // namespace

RowCode rowCodeOf(const std::string& t) {
    if (t.size() != 1) return RowCode::Other;
    switch (t[0]) {
        case 'A': return RowCode::Area;
        case 'B': return RowCode::Browse;
        case 'S': return RowCode::Column;
        case 's': return RowCode::EditColumn;
        case 'G': return RowCode::GroupBox;
        case 'T': return RowCode::Text;
        case 'P': return RowCode::Button;
        case 'M': return RowCode::Memo;
        case 'C': case 'N': case 'D': case 'L': return RowCode::Get;
        case 'k': return RowCode::LeaveMacro;
        case 'e': return RowCode::EditSwitch;
        default: return RowCode::Other;
    }
}

MaskRow readCurrentRow() {
    MaskRow r;
    r.fieldPos = numField("FIELD_POS");
    r.fieldType = textField("FIELD_TYPE");
    r.fieldName = textField("FIELD_NAME");
    r.fieldLen = numField("FIELD_LEN");
    r.fieldDec = numField("FIELD_DEC");
    r.text = textField("TEXT");
    r.zahlForm = textField("ZAHL_FORM");
    r.tabStop = logField("TAB_STOP");
    r.spaT = numField("SPAT");
    r.zeiT = numField("ZEIT");
    r.brT = numField("BRT");
    r.hoT = numField("HOT");
    r.spaF = numField("SPAF");
    r.zeiF = numField("ZEIF");
    r.brF = numField("BRF");
    r.hoF = numField("HOF");
    return r;
}

AreaStyle areaStyle(const std::string& zahlForm, const std::string& cFarbeBG) {
    AreaStyle st;
    if (cFarbeBG.starts_with("0")) return st;  // the program's "=": a prefix test
    const double v = val(zahlForm);
    const size_t dot = zahlForm.find('.');
    const bool hasDot = dot != std::string::npos;
    if (v >= 1000) {
        st.bitmap = static_cast<int>(v);
        if (hasDot) st.foreground = static_cast<int>(valOf(zahlForm, dot + 1, 2));
    } else if (v > 0 && v < 16) {
        if (hasDot) {
            st.foreground = static_cast<int>(valOf(zahlForm, 0, dot));
            st.background = static_cast<int>(valOf(zahlForm, dot + 1, 2));
        }
    }
    return st;
}

}  // namespace zev::masks
