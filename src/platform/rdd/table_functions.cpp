// The table functions of the function registry: what run-time expressions (button programs,
// sheet rows, masks) call to reach the tables. Each works on the current work area.
#include <algorithm>

#include "platform/base/cp850.h"
#include "platform/base/settings.h"
#include "platform/macro/stdlib.h"
#include "platform/rdd/file_handle.h"
#include "platform/rdd/file_names.h"
#include "platform/rdd/notifier.h"
#include "platform/rdd/rdd_error.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/error.h"
#include "platform/rt/functions.h"
#include "platform/rt/object.h"

namespace zev::rdd {

using namespace zev::literals;

namespace {

WorkArea& cur() { return workspace().current(); }

void def(std::string_view name, NativeFn fn) { Functions::add(name, std::move(fn), FunctionKind::Builtin); }

double num(const Args& a, size_t i, double fallback) { return a[i].isNum() ? a[i].n() : fallback; }
bool flag(const Args& a, size_t i, bool fallback) { return a[i].isLogical() ? a[i].l() : fallback; }
std::string text(const Args& a, size_t i) { return a[i].isChar() ? a[i].str() : std::string(); }

std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    size_t b = s.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b);
}

std::vector<std::string> names(const Value& v) {
    std::vector<std::string> out;
    if (v.isArray())
        for (const Value& e : v.arr()->items)
            if (e.deref().isChar()) out.push_back(trimmed(e.deref().str()));
    return out;
}

// FOR, WHILE, NEXT, RECORD, REST from argument `first` on.
Scope scopeFrom(const Args& a, size_t first) {
    Scope s;
    s.forBlock = a[first];
    s.whileBlock = a[first + 1];
    s.next = static_cast<long>(num(a, first + 2, 0));
    s.record = static_cast<uint32_t>(num(a, first + 3, 0));
    s.rest = flag(a, first + 4, false);
    return s;
}

Value recNum(uint32_t n) { return Value(static_cast<double>(n)); }

// The file rule (macro::fileAllowed) for a table a stored program makes or replaces, with
// its memo file.
bool tableAllowed(const std::string& path, const std::string& operation) {
    return macro::fileAllowed(path, FileUse::create, operation) &&
           macro::fileAllowed(siblingFile(path, ".dbt"), FileUse::create, operation);
}

void registerAreaFunctions() {
    def("DbUseArea", [](Args& a) {
        std::optional<bool> shared;
        if (a[4].isLogical()) shared = a[4].l();
        // Tables are opened in the working directory only, whatever directory the name carries.
        const std::string given = trimmed(text(a, 2));
        const std::string name = bareName(given, "DbUseArea");
        if (outsideWorkingDir(given) && !findFile(name, ".dbf"))
            fail(EG_OPEN, 1001, "Datei liegt außerhalb des Arbeitsverzeichnisses"_cp, given, 2, "DbUseArea");
        workspace().use(flag(a, 0, false), name, trimmed(text(a, 3)), shared, flag(a, 5, false));
        return Value();
    });
    def("DbCloseArea", [](Args&) {
        cur().close();
        return Value();
    });
    def("DbCloseAll", [](Args&) {
        workspace().closeAll();
        return Value();
    });
    def("DbSelectArea", [](Args& a) {
        Workspace& ws = workspace();
        if (a[0].isNum()) return Value(ws.select(static_cast<int>(a[0].n())));
        int n = ws.areaOf(a[0]);
        if (!n) fail(EG_NOALIAS, 1002, "Alias nicht vorhanden: " + trimmed(text(a, 0)), "", 0, "DbSelectArea");
        return Value(ws.select(n));
    });
    def("Select", [](Args& a) {
        if (!a.passed(0) || a[0].isNil()) return Value(workspace().currentArea());
        return Value(workspace().areaOf(a[0]));
    });
    def("Alias", [](Args& a) {
        int n = a[0].isNum() ? static_cast<int>(a[0].n()) : workspace().currentArea();
        if (n < 1 || n > Workspace::kAreas) return Value("");
        return Value(workspace().area(n).alias());
    });
    def("Used", [](Args&) { return Value(workspace().currentArea() >= 1 && cur().used()); });
    def("NetErr", [](Args& a) {
        bool old = workspace().netErr();
        if (a[0].isLogical()) workspace().setNetErr(a[0].l());
        return Value(old);
    });
}

void registerFieldFunctions() {
    def("FieldGet", [](Args& a) { return cur().fieldGet(static_cast<int>(num(a, 0, 0))); });
    def("FieldPut", [](Args& a) {
        cur().fieldPut(static_cast<int>(num(a, 0, 0)), a[1]);
        return a[1];
    });
    def("FieldPos", [](Args& a) { return Value(cur().fieldPos(trimmed(text(a, 0)))); });
    def("FieldName", [](Args& a) { return Value(cur().fieldName(static_cast<int>(num(a, 0, 0)))); });
    def("FCount", [](Args&) { return Value(cur().fieldCount()); });
    def("FieldType", [](Args& a) {
        const DbfField* f = cur().field(static_cast<int>(num(a, 0, 0)));
        return Value(f ? std::string(1, f->type) : std::string());
    });
    def("FieldLen", [](Args& a) {
        const DbfField* f = cur().field(static_cast<int>(num(a, 0, 0)));
        return Value(f ? static_cast<int>(f->len) : 0);
    });
    def("FieldDec", [](Args& a) {
        const DbfField* f = cur().field(static_cast<int>(num(a, 0, 0)));
        return Value(f ? static_cast<int>(f->dec) : 0);
    });
    def("DbStruct", [](Args&) { return cur().structure(); });
    def("DbCreate", [](Args& a) {
        std::vector<DbfField> fields;
        if (a[1].isArray())
            for (const Value& row : a[1].arr()->items) {
                DbfField f;
                f.name = trimmed(row.at(1).str());
                f.type = row.at(2).str().empty() ? 'C' : static_cast<char>(upperName(row.at(2).str())[0]);
                f.len = static_cast<uint16_t>(row.at(3).n());
                f.dec = static_cast<uint8_t>(row.at(4).n());
                fields.push_back(f);
            }
        std::string path = targetFile(bareName(text(a, 0), "DbCreate"), ".dbf");
        if (tableAllowed(path, "DbCreate")) DbfFile::create(path, DbfStructure::make(fields, path));
        return Value();
    });
    def("Gather", [](Args& a) {
        if (!a[0].isArray()) return Value();
        const auto& items = a[0].arr()->items;
        bool controls = !items.empty() && std::all_of(items.begin(), items.end(),
                                                       [](const Value& v) { return v.deref().isObject(); });
        if (controls) {
            for (const Value& c : items) c.deref().obj()->send("getData");
        } else {
            cur().gather(items);
        }
        return Value();
    });
}

void registerMoveFunctions() {
    def("DbGoTop", [](Args&) {
        cur().goTop();
        return Value();
    });
    def("DbGoBottom", [](Args&) {
        cur().goBottom();
        return Value();
    });
    def("DbGoto", [](Args& a) {
        cur().goTo(static_cast<uint32_t>(std::max(0.0, num(a, 0, 0))));
        return Value();
    });
    def("DbSkip", [](Args& a) {
        cur().skip(static_cast<long>(num(a, 0, 1)));
        return Value();
    });
    def("RecNo", [](Args&) { return recNum(cur().recNo()); });
    def("LastRec", [](Args&) { return recNum(cur().lastRec()); });
    def("RecCount", [](Args&) { return recNum(cur().lastRec()); });
    def("Eof", [](Args&) { return Value(cur().eof()); });
    def("Bof", [](Args&) { return Value(cur().bof()); });
    def("Found", [](Args&) { return Value(cur().found()); });
    def("Deleted", [](Args&) { return Value(cur().deleted()); });
    def("DbSeek", [](Args& a) {
        return Value(cur().seek(a[0], flag(a, 1, settings().softSeek), flag(a, 2, false)));
    });
    def("DbPosition", [](Args&) { return Value(cur().position()); });
    def("DbGoPosition", [](Args& a) {
        cur().goPosition(num(a, 0, 0));
        return Value();
    });
    def("DbSkipper", [](Args& a) {
        // Browse skipper: moves up to n visible records, never onto the phantom record, and
        // answers how many it moved.
        WorkArea& w = cur();
        long n = static_cast<long>(num(a, 0, 0)), moved = 0;
        if (!w.used() || w.lastRec() == 0) return Value(0);
        if (n == 0) w.skip(0);
        if (n > 0 && !w.eof()) {
            while (moved < n) {
                w.skip(1);
                if (w.eof()) {
                    w.skip(-1);
                    break;
                }
                ++moved;
            }
        }
        while (n < 0 && moved > n) {
            w.skip(-1);
            if (w.bof()) break;
            --moved;
        }
        return Value(static_cast<int>(moved));
    });
    def("DbSetFilter", [](Args& a) {
        cur().setFilter(a[0], text(a, 1));
        return Value();
    });
    def("DbClearFilter", [](Args&) {
        if (cur().used()) cur().clearFilter();
        return Value();
    });
    def("DbFilter", [](Args&) { return Value(cur().filterText()); });
    auto locate = [](Args& a) { return Value(cur().locate(scopeFrom(a, 0))); };
    def("__DbLocate", locate);
    def("DbLocate", locate);
    auto cont = [](Args&) { return Value(cur().continueLocate()); };
    def("__DbContinue", cont);
    def("DbContinue", cont);
    def("DbEval", [](Args& a) {
        cur().dbEval(a[0], scopeFrom(a, 1));
        return Value();
    });
}

void registerOrderFunctions() {
    auto setOrder = [](Args& a) { return Value(cur().setOrder(static_cast<int>(num(a, 0, cur().order())))); };
    def("DbSetOrder", setOrder);
    def("OrdSetFocus", setOrder);
    def("IndexOrd", [](Args&) { return Value(cur().order()); });
    def("IndexKey", [](Args& a) { return Value(cur().orderKey(static_cast<int>(num(a, 0, 0)))); });
    auto clear = [](Args&) {
        cur().orderListClear();
        return Value();
    };
    def("DbClearIndex", clear);
    def("OrdListClear", clear);
    auto add = [](Args& a) {
        cur().orderListAdd(bareName(trimmed(text(a, 0)), "OrdListAdd"));
        return Value();
    };
    def("DbSetIndex", add);
    def("OrdListAdd", add);
    auto createIndex = [](const std::string& given, const std::string& key, bool unique, const char* operation) {
        const std::string file = bareName(trimmed(given), operation);
        if (macro::fileAllowed(targetFile(file, ".ntx"), FileUse::create, operation))
            cur().createIndex(file, key, unique);
        return Value();
    };
    def("DbCreateIndex", [createIndex](Args& a) { return createIndex(text(a, 0), text(a, 1), flag(a, 3, false), "DbCreateIndex"); });
    def("OrdCreate", [createIndex](Args& a) { return createIndex(text(a, 0), text(a, 2), flag(a, 4, false), "OrdCreate"); });
    auto reindex = [](Args&) {
        cur().reindex();
        return Value();
    };
    def("DbReindex", reindex);
    def("OrdListRebuild", reindex);
}

void registerRecordFunctions() {
    def("DbAppend", [](Args& a) {
        workspace().setNetErr(false);
        if (!cur().append(flag(a, 0, true))) workspace().setNetErr(true);
        return Value();
    });
    def("DbDelete", [](Args&) {
        cur().deleteRecord();
        return Value();
    });
    def("DbRecall", [](Args&) {
        cur().recall();
        return Value();
    });
    def("DbCommit", [](Args&) {
        cur().commit();
        return Value();
    });
    def("DbCommitAll", [](Args&) {
        workspace().commitAll();
        return Value();
    });
    def("RLock", [](Args&) { return Value(cur().used() && cur().rlock()); });
    def("DbRLock", [](Args& a) {
        if (!cur().used()) return Value(false);
        if (a[0].isNum()) return Value(cur().lockRecord(static_cast<uint32_t>(a[0].n())));
        return Value(cur().rlock());
    });
    def("FLock", [](Args&) { return Value(cur().used() && cur().lockFile()); });
    def("DbUnlock", [](Args&) {
        cur().unlock();
        return Value();
    });
    def("DbUnlockAll", [](Args&) {
        workspace().unlockAll();
        return Value();
    });
    def("DbRUnlock", [](Args& a) {
        if (a[0].isNum())
            cur().unlockRecord(static_cast<uint32_t>(a[0].n()));
        else
            for (uint32_t r : cur().lockList()) cur().unlockRecord(r);
        return Value();
    });
    def("DbRLockList", [](Args&) {
        std::vector<Value> out;
        for (uint32_t r : cur().lockList()) out.push_back(recNum(r));
        return Value::array(std::move(out));
    });
}

void registerMaintenanceFunctions() {
    auto pack = [](Args&) {
        cur().pack();
        return Value();
    };
    def("__DbPack", pack);
    def("DbPack", pack);
    auto zap = [](Args&) {
        cur().zap();
        return Value();
    };
    def("__DbZap", zap);
    def("DbZap", zap);
    auto copyStruct = [](Args& a) {
        const std::string file = bareName(trimmed(text(a, 0)), "DbCopyStruct");
        if (tableAllowed(targetFile(file, ".dbf"), "DbCopyStruct")) cur().copyStructure(file, names(a[1]));
        return Value();
    };
    def("__DbCopyStruct", copyStruct);
    def("DbCopyStruct", copyStruct);
    auto copy = [](Args& a) {
        const std::string file = bareName(trimmed(text(a, 0)), "DbCopyTo");
        if (tableAllowed(targetFile(file, ".dbf"), "DbCopyTo")) cur().copyTo(file, scopeFrom(a, 2), names(a[1]));
        return Value();
    };
    def("__DbCopy", copy);
    def("DbCopyTo", copy);
    auto app = [](Args& a) {
        cur().appendFrom(bareName(trimmed(text(a, 0)), "DbAppendFrom"), names(a[1]));
        return Value();
    };
    def("__DbApp", app);
    def("DbAppendFrom", app);
}

void registerNotificationFunctions() {
    def("DbRegisterClient", [](Args& a) {
        if (!a[0].isObject()) return Value(false);
        cur().notifier().add(a[0].obj());
        return Value(true);
    });
    def("DbDeRegisterClient", [](Args& a) {
        if (!a[0].isObject()) return Value(false);
        cur().notifier().remove(a[0].obj());
        return Value(true);
    });
    def("DbClientList", [](Args&) {
        std::vector<Value> out;
        for (const ObjectPtr& c : cur().notifier().clients()) out.push_back(Value(c));
        return Value::array(std::move(out));
    });
    def("DbSuspendNotifications", [](Args&) {
        cur().notifier().suspend();
        return Value();
    });
    def("DbResumeNotifications", [](Args&) {
        cur().notifier().resume();
        return Value();
    });
    def("DbResetNotifications", [](Args&) {
        cur().notifier().reset();
        return Value();
    });
}

// FErase as the standard one, but erased under the file's own lock (eraseIfNotHeld): a file
// that some workstation holds open with our locks (a table in use, a work copy being edited),
// or of which that cannot be told, is refused with -1 and kept, also when another workstation
// takes the name at that moment.
void registerEraseFunction() {
    def("FErase", [](Args& a) {
        return Value(a[0].isChar() ? macro::eraseWorkingFile(a[0].str(), eraseIfNotHeld) : -1);
    });
}

}  // namespace

void registerTableFunctions() {
    registerAreaFunctions();
    registerFieldFunctions();
    registerMoveFunctions();
    registerOrderFunctions();
    registerRecordFunctions();
    registerMaintenanceFunctions();
    registerNotificationFunctions();
    registerEraseFunction();
}

}  // namespace zev::rdd
