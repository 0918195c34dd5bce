// The workspace: work areas 1..255, the current area, aliases, the conflict flag of refused
// opens and appends. It is the table view of the expression evaluator (rt/hooks.h): bare
// names are fields of the current area, alias->field and (n)->(expr) select areas.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/rdd/journal.h"
#include "platform/rdd/work_area.h"
#include "platform/rt/hooks.h"

namespace zev::rdd {

class Workspace : public TableHooks, public OpenTables, public OpenAreas {
public:
    static constexpr int kAreas = 255;

    Workspace();
    ~Workspace() override;

    WorkArea& area(int n);
    WorkArea& current() { return area(current_); }

    // Selection: a number (0 = the lowest free area), or an alias (0 and no change when unknown).
    int select(int n);
    int selectAlias(std::string_view alias);
    int freeArea() const;
    int findAlias(std::string_view alias) const;

    // DbUseArea: opens in the current area, or in the lowest free one when newArea. Shared
    // unless exclusive (default: the global setting). Returns false and sets NetErr() when
    // another open conflicts. A missing file is an error, and so is an alias in use.
    bool use(bool newArea, const std::string& file, const std::string& alias = {},
             std::optional<bool> shared = std::nullopt, bool readOnly = false);
    bool netErr() const { return netErr_; }
    void setNetErr(bool v) { netErr_ = v; }

    // OpenAreas (work_area.h): the table of an area of this workspace that has the file open.
    DbfFile* openTable(const std::string& path) override;

    void closeAll();
    void commitAll();
    void unlockAll();

    // OpenTables (journal.h): every work area.
    void flushChanges() override;
    void forgetCaches() override;

    // TableHooks
    int currentArea() override { return current_; }
    void selectArea(int area) override;
    int areaOf(const Value& aliasOrNumber) override;
    bool fieldGet(std::string_view name, Value& out) override;
    bool fieldGet(std::string_view name, Value& out, FieldSlot& slot) override;
    bool fieldPut(std::string_view name, const Value& v) override;
    char fieldType(std::string_view name) override;

private:
    std::array<std::unique_ptr<WorkArea>, kAreas + 1> areas_;
    int current_ = 1;
    bool netErr_ = false;
};

// The program's workspace (installed as the evaluator's table hooks when first used).
Workspace& workspace();

// Makes the engine available: the standard functions registered (macro), workspace hooks
// installed, table functions registered: everything of the table engine that run-time
// expressions reach. Calling it again registers the same functions again.
void installTableEngine();
// Registers the table functions (DbUseArea, DbSeek, FieldGet, ...) in the function registry,
// and the engine's FErase, which refuses a file another workstation holds open.
void registerTableFunctions();

}  // namespace zev::rdd
