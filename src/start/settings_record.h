// The settings record (table mwstdat, first record) and how its fields become the global
// settings variables. The record is read through SettingsFields, so the rules can be used on
// an open table as well as on a record given in memory.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/rt/value.h"

namespace zev::start {

class SettingsFields {
public:
    virtual ~SettingsFields() = default;
    // Whether the record has that field (name without regard to case).
    virtual bool has(std::string_view field) const = 0;
    // The field's value; only called for fields the record has.
    virtual Value get(std::string_view field) const = 0;
};

// A settings record held in memory (tests, tools).
class SettingsRecord : public SettingsFields {
public:
    SettingsRecord() = default;
    SettingsRecord(std::initializer_list<std::pair<const std::string, Value>> fields);
    SettingsRecord& set(std::string_view field, Value v);
    SettingsRecord& drop(std::string_view field);
    bool has(std::string_view field) const override;
    Value get(std::string_view field) const override;

private:
    std::map<std::string, Value> fields_;  // key: upper-case name
};

// Fills the settings globals from the record, in the loader's order: the VAT rates, the
// DM/EUR factor and the leading-currency flag, the installation mode (cLon), then system,
// printer port and kind, program type, text program, command interpreter, last order, the
// picture-set characters (f08) and the display switches (f09). A required field that the
// record lacks is a run-time error. The globals must have been declared.
void readSettingsRecord(const SettingsFields& rec);
// The two halves the loader runs apart: VAT rates, factor, currency flag and cLon; then
// everything from `system` on.
void readLeadingSettings(const SettingsFields& rec);
void readFurtherSettings(const SettingsFields& rec);

// The status text xdmeu + "/" + cLon ("D/L").
std::string settingsStatusText();

}  // namespace zev::start
