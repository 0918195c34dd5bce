// Shared fixture of the expression tests: fresh settings and variables, the standard
// functions, and two small in-memory work areas reached through TableHooks.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/base/settings.h"
#include "platform/macro/macro.h"
#include "platform/macro/stdlib.h"
#include "platform/rt/error.h"
#include "platform/rt/hooks.h"
#include "platform/rt/object.h"
#include "platform/rt/vars.h"

namespace zev::test {

// Areas 1 "BEST" and 2 "SV" with a few fields each; one record per area.
class FakeAreas : public TableHooks {
public:
    struct Field {
        char type;
        Value value;
    };
    struct Area {
        std::string alias;
        std::map<std::string, Field> fields;
    };

    FakeAreas() {
        areas[1] = {"BEST",
                    {{"AUFTRNR", {'N', Value::num(4711, 6, 0)}},
                     {"NAME", {'C', Value("Meier     ")}},
                     {"NOTES", {'M', Value("Notiz")}},
                     {"BETRAG", {'N', Value::num(101.127, 11, 3)}}}};
        areas[2] = {"SV", {{"NAME", {'C', Value("vorna")}}, {"FIELD_POS", {'N', Value::num(3, 3, 0)}}}};
    }

    int currentArea() override { return current; }
    void selectArea(int a) override {
        current = a;
        selections.push_back(a);
    }
    int areaOf(const Value& v) override {
        if (v.isNum()) return areas.count(static_cast<int>(v.n())) ? static_cast<int>(v.n()) : 0;
        if (!v.isChar()) return 0;
        std::string key = upperName(v.str());
        while (!key.empty() && key.back() == ' ') key.pop_back();
        for (auto& [n, a] : areas)
            if (a.alias == key || std::to_string(n) == key) return n;
        return 0;
    }
    bool fieldGet(std::string_view name, Value& out) override {
        Field* f = find(name);
        if (!f) return false;
        out = f->value;
        return true;
    }
    bool fieldPut(std::string_view name, const Value& v) override {
        Field* f = find(name);
        if (!f) return false;
        f->value = f->type == 'N' ? Value::num(v.n(), f->value.width(), f->value.dec()) : v;
        return true;
    }
    char fieldType(std::string_view name) override {
        Field* f = find(name);
        return f ? f->type : 0;
    }

    Field* find(std::string_view name) {
        auto it = areas.find(current);
        if (it == areas.end()) return nullptr;
        auto f = it->second.fields.find(upperName(name));
        return f == it->second.fields.end() ? nullptr : &f->second;
    }
    Value& field(int area, const std::string& name) { return areas[area].fields[name].value; }

    std::map<int, Area> areas;
    int current = 1;
    std::vector<int> selections;
};

class MacroTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetSettings();
        vars::releaseAll();
        macro::registerStandardFunctions();
        setTableHooks(nullptr);
    }
    void TearDown() override {
        setTableHooks(nullptr);
        vars::releaseAll();
        resetSettings();
    }

    static Value ev(const std::string& text) { return macro::eval(text); }
    // The result as the "?" command shows it.
    static std::string show(const std::string& text) { return macro::displayText(macro::eval(text)); }
    // The error an evaluation raises (genCode 0 when none).
    static ErrorInfo errorOf(const std::string& text) {
        try {
            macro::eval(text);
        } catch (const RtError& e) {
            return e.info();
        }
        return {};
    }
};

// A table row: expression and the text "?" shows for it.
struct Shown {
    const char* expr;
    const char* expected;
};

inline void expectShown(const std::vector<Shown>& rows) {
    for (const auto& r : rows) {
        try {
            EXPECT_EQ(macro::displayText(macro::eval(r.expr)), r.expected) << r.expr;
        } catch (const RtError& e) {
            ADD_FAILURE() << r.expr << ": " << e.info().text();
        }
    }
}

}  // namespace zev::test
