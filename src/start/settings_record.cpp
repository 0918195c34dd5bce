#include "start/settings_record.h"

#include "platform/base/cp850.h"
#include "platform/base/numbers.h"
#include "platform/rt/error.h"
#include "platform/rt/object.h"
#include "platform/rt/vars.h"

namespace zev::start {

SettingsRecord::SettingsRecord(std::initializer_list<std::pair<const std::string, Value>> fields) {
    for (auto& [name, v] : fields) set(name, v);
}

SettingsRecord& SettingsRecord::set(std::string_view field, Value v) {
    fields_[upperName(field)] = std::move(v);
    return *this;
}

SettingsRecord& SettingsRecord::drop(std::string_view field) {
    fields_.erase(upperName(field));
    return *this;
}

bool SettingsRecord::has(std::string_view field) const {
    return fields_.count(upperName(field)) > 0;
}

Value SettingsRecord::get(std::string_view field) const {
    auto it = fields_.find(upperName(field));
    return it == fields_.end() ? Value() : it->second;
}

namespace {

// A field the loader reads without testing for it.
Value required(const SettingsFields& rec, std::string_view field) {
    if (!rec.has(field))
        throwError(EG_NOVAR, 1003, "Feld fehlt im Einstellungssatz", upperName(field), {},
                   "mwstdat");
    return rec.get(field);
}

std::string text(const Value& v) { return v.isChar() ? v.str() : std::string(); }

std::string trimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Character n (1-based) of a text, "" beyond its end.
std::string charAt(const std::string& s, size_t n) {
    return n <= s.size() ? s.substr(n - 1, 1) : std::string();
}

void set(const char* name, Value v) { vars::assign(name, std::move(v)); }

// An optional text field: trimmed value when the record has it, else the default.
void optionalText(const SettingsFields& rec, const char* field, const char* var,
                  const char* fallback) {
    set(var, rec.has(field) ? Value(trimRight(text(rec.get(field)))) : Value(fallback));
}

void readPrinter(const SettingsFields& rec) {
    std::string port = text(required(rec, "f10"));
    if (port.starts_with("LPT")) set("cLPT", trimRight(port));
    std::string kind = text(required(rec, "f11"));
    if (kind.starts_with("HP") || kind.starts_with("EP")) set("cDrucker", trimRight(kind));
}

void readPictureSets(const SettingsFields& rec) {
    std::string f08 = text(required(rec, "f08"));
    const char* names[] = {"cVersBM", "cAdrBM", "cTermBM", "cSerieBM", "cLeistBM"};
    for (size_t i = 0; i < 5; ++i) set(names[i], charAt(f08, i + 1));
}

void readDisplaySwitches(const SettingsFields& rec) {
    std::string f09 = text(required(rec, "f09"));
    set("cFarbeBG", charAt(f09, 1));
    set("nBezZeil", Value(val(charAt(f09, 2))));
    set("lVorH", Value(charAt(f09, 4) != "0"));
    set("lVor", Value(charAt(f09, 5) != "0"));
}

}  // namespace

void readLeadingSettings(const SettingsFields& rec) {
    set("zschl_voll", required(rec, "schl_voll"));
    set("zschl_halb", required(rec, "schl_halb"));
    set("xfaktor", required(rec, "faktor"));
    set("xdmeu", required(rec, "dmeu"));
    if (rec.has("loc_or_net")) set("cLon", upper(text(rec.get("loc_or_net"))));
}

void readFurtherSettings(const SettingsFields& rec) {
    std::string system = text(required(rec, "system"));
    set("cSystem", upper(system));
    set("nSystem", Value(val(system)));
    readPrinter(rec);
    set("cProgTyp", text(required(rec, "alt_or_neu")).starts_with("A") ? "A" : "n");
    optionalText(rec, "textprog", "cTextprog", "WordPad.exe");
    optionalText(rec, "comcom", "cComCom", "Command.com");
    optionalText(rec, "firma1", "cFirma1", "");
    set("cPubAuf", required(rec, "pubauf"));
    readPictureSets(rec);
    readDisplaySwitches(rec);
}

void readSettingsRecord(const SettingsFields& rec) {
    readLeadingSettings(rec);
    readFurtherSettings(rec);
}

std::string settingsStatusText() {
    return text(vars::get("xdmeu")) + "/" + text(vars::get("cLon"));
}

}  // namespace zev::start
