#include "platform/base/cp850.h"
#include "platform/rdd/workspace.h"

#include <sys/stat.h>

#include "platform/base/program_files.h"
#include "platform/base/settings.h"
#include "platform/macro/macro.h"
#include "platform/rdd/file_handle.h"
#include "platform/rdd/rdd_error.h"
#include "platform/rt/error.h"
#include "platform/rt/read_only.h"
#include "platform/rt/object.h"

namespace zev::rdd {

using namespace zev::literals;

Workspace::Workspace() {
    for (int i = 1; i <= kAreas; ++i) areas_[i] = std::make_unique<WorkArea>(i, this);
    setTableHooks(this);
    setOpenTables(this);
}

Workspace::~Workspace() {
    setOpenTables(nullptr);
    setTableHooks(nullptr);
    try {
        commitAll();
    } catch (...) {
    }
    try {
        closeAll();
    } catch (...) {
    }
}

namespace {
// The program's workspace together with what its tables report to as they close. The
// registries are made first, so they end after the workspace: at exit, however the process
// ends (return from main, exit() from a library), the workspace's destructor commits and
// closes the tables while the registries are still there.
struct TableEngine {
    bool registriesMade = (makeCloseRegistries(), true);
    Workspace ws;
};
}  // namespace

Workspace& workspace() {
    static TableEngine engine;
    return engine.ws;
}

void Workspace::flushChanges() {
    for (int i = 1; i <= kAreas; ++i) areas_[i]->flushChanges();
}

void Workspace::forgetCaches() {
    for (int i = 1; i <= kAreas; ++i) areas_[i]->forgetCaches();
}

WorkArea& Workspace::area(int n) {
    if (n < 1 || n > kAreas)
        fail(EG_NOALIAS, 1002, "Ungültiger Arbeitsbereich "_cp + std::to_string(n), "", 0, "DbSelectArea");
    return *areas_[n];
}

int Workspace::freeArea() const {
    for (int i = 1; i <= kAreas; ++i)
        if (!areas_[i]->used()) return i;
    return 0;
}

int Workspace::findAlias(std::string_view alias) const {
    std::string a = upperName(alias);
    while (!a.empty() && a.back() == ' ') a.pop_back();
    size_t start = a.find_first_not_of(' ');
    if (start == std::string::npos) return 0;
    a.erase(0, start);
    for (int i = 1; i <= kAreas; ++i)
        if (areas_[i]->used() && areas_[i]->alias() == a) return i;
    return 0;
}

int Workspace::select(int n) {
    if (n != current_) requireChangesAllowed("DbSelectArea");
    if (n == 0) {
        n = freeArea();
        if (n == 0) fail(EG_LIMIT, 1002, "Kein freier Arbeitsbereich", "", 0, "DbSelectArea");
    }
    area(n);
    current_ = n;
    return n;
}

int Workspace::selectAlias(std::string_view alias) {
    int n = findAlias(alias);
    if (n && n != current_) requireChangesAllowed("DbSelectArea");
    if (n) current_ = n;
    return n;
}

bool Workspace::use(bool newArea, const std::string& file, const std::string& alias,
                    std::optional<bool> shared, bool readOnly) {
    netErr_ = false;
    if (newArea) select(0);
    WorkArea& a = current();
    a.close();
    std::string name = alias;
    if (!name.empty()) {
        int other = findAlias(name);
        if (other && other != current_)
            fail(EG_DUPALIAS, 1011, "Alias schon vergeben: " + upperName(name), file, 0, "DbUseArea");
    }
    bool ok = a.use(file, name, shared.value_or(!settings().exclusive), readOnly);
    if (!ok) {
        netErr_ = true;
        return false;
    }
    int other = findAlias(a.alias());
    if (other != current_) {
        std::string taken = a.alias();
        a.close();
        fail(EG_DUPALIAS, 1011, "Alias schon vergeben: " + taken, file, 0, "DbUseArea");
    }
    return true;
}

DbfFile* Workspace::openTable(const std::string& path) {
    struct stat want {};
    if (::stat(path.c_str(), &want) != 0) return nullptr;
    for (int i = 1; i <= kAreas; ++i) {
        DbfFile* t = areas_[i]->table();
        struct stat have {};
        if (t && ::fstat(t->handle().fd(), &have) == 0 && have.st_dev == want.st_dev && have.st_ino == want.st_ino)
            return t;
    }
    return nullptr;
}

void Workspace::closeAll() {
    requireChangesAllowed("DbCloseAll");
    for (int i = 1; i <= kAreas; ++i) areas_[i]->close();
    current_ = 1;
}

void Workspace::commitAll() {
    for (int i = 1; i <= kAreas; ++i) areas_[i]->commit();
}

void Workspace::unlockAll() {
    for (int i = 1; i <= kAreas; ++i) areas_[i]->unlock();
}

void Workspace::selectArea(int n) {
    if (n >= 0 && n <= kAreas) current_ = n;
}

int Workspace::areaOf(const Value& v0) {
    const Value& v = v0.deref();
    if (v.isNum()) {
        int n = static_cast<int>(v.n());
        return n >= 1 && n <= kAreas ? n : 0;
    }
    if (!v.isChar()) return 0;
    std::string t = v.str();
    size_t a = t.find_first_not_of(' '), b = t.find_last_not_of(' ');
    if (a == std::string::npos) return 0;
    t = t.substr(a, b - a + 1);
    if (t.find_first_not_of("0123456789") == std::string::npos) {
        int n = t.size() <= 3 ? std::stoi(t) : 0;
        return n >= 1 && n <= kAreas ? n : 0;
    }
    return findAlias(t);
}

bool Workspace::fieldGet(std::string_view name, Value& out) {
    if (current_ < 1) return false;
    WorkArea& a = *areas_[current_];
    int pos = a.fieldPos(name);
    if (!pos) return false;
    out = a.fieldGet(pos);
    return true;
}

bool Workspace::fieldGet(std::string_view name, Value& out, FieldSlot& slot) {
    if (current_ < 1) return false;
    WorkArea& a = *areas_[current_];
    if (!a.used()) return false;
    if (slot.opening != a.opening()) {
        slot.pos = a.fieldPos(name);
        slot.opening = a.opening();
    }
    if (!slot.pos) return false;
    out = a.fieldGet(slot.pos);
    return true;
}

bool Workspace::fieldPut(std::string_view name, const Value& v) {
    if (current_ < 1) return false;
    WorkArea& a = *areas_[current_];
    int pos = a.fieldPos(name);
    if (!pos) return false;
    a.fieldPut(pos, v);
    return true;
}

char Workspace::fieldType(std::string_view name) {
    if (current_ < 1) return 0;
    WorkArea& a = *areas_[current_];
    const DbfField* f = a.field(a.fieldPos(name));
    return f ? f->type : 0;
}

void installTableEngine() {
    // The standard functions first, so that registering them later cannot put the plain
    // FErase back over the engine's.
    macro::registerStandardFunctions();
    workspace();
    registerTableFunctions();
    setOpenLockProbe(isFileHeld);
}

}  // namespace zev::rdd
