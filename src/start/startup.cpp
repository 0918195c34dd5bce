#include "start/startup.h"

#include <fnmatch.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cstdio>
#include <filesystem>

#include "platform/base/cp850.h"
#include "platform/base/dates.h"
#include "platform/base/file_rights.h"
#include "platform/base/program_files.h"
#include "platform/base/settings.h"
#include "platform/dev/devices.h"
#include "platform/macro/macro.h"
#include "platform/macro/stdlib.h"
#include "platform/rdd/file_handle.h"
#include "platform/rdd/file_naming.h"
#include "platform/rdd/file_names.h"
#include "platform/rdd/lock_probe.h"
#include "platform/rdd/replacement_batch.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/error.h"
#include "platform/rt/vars.h"
#include "platform/xbp/dialogs.h"
#include "platform/xbp/keyboard.h"
#include "start/all_or_nothing.h"
#include "start/currency_names.h"
#include "start/globals.h"
#include "start/main_tables.h"
#include "start/sage.h"
#include "start/settings_record.h"
#include "start/table_routines.h"
#include "start/table_thread.h"
#include "start/cue_notice.h"
#include "start/file_kind_notice.h"
#include "start/wait_notice.h"

namespace zev {

namespace start {

const char* const kMainTitle =
    "Vuvaderungs-Verwaltungs-Sorgan  -  Vuvaderungen Z.E.V.  -  Brackwelde";

namespace {

// The settings record as the current work area holds it.
class AreaFields : public SettingsFields {
public:
    explicit AreaFields(rdd::WorkArea& a) : a_(a) {}
    bool has(std::string_view field) const override { return a_.fieldPos(field) > 0; }
    Value get(std::string_view field) const override { return a_.fieldGet(a_.fieldPos(field)); }

private:
    rdd::WorkArea& a_;
};

bool networkInstallation() {
    Value lon = vars::get("cLon");
    return lon.isChar() && lon.str().starts_with("N");
}

std::string text(const Value& v) { return v.isChar() ? v.str() : std::string(); }

CaseWindowFn& caseWindow() {
    static CaseWindowFn fn;
    return fn;
}

// A working directory whose file system can give a new file its name neither by a hard link
// nor by a rename that replaces nothing (a FUSE share with neither) keeps no save all or
// nothing: the clerk is told so and the program ends, before any table is touched.
void refuseWithoutAllOrNothing() {
    using namespace zev::literals;
    std::error_code ec;
    const std::string dir = std::filesystem::current_path(ec).string();
    if (rdd::namesWithoutReplacing(ec ? "." : dir)) return;
    const std::string text = "Im Arbeitsverzeichnis ; "_cp + dir +
                             " ; kann nicht sicher gespeichert werden: sein Dateisystem legt weder feste Verweise"
                             " (Hardlinks) an, noch benennt es eine Datei um, ohne eine vorhandene zu ersetzen. ; ;"
                             " Das Programm wird beendet, an den Daten wurde nichts verändert."_cp;
    onWindowThread([&] { xbp::MsgBox(text, "Start nicht möglich"_cp); });
    throw QuitProgram(1);
}

// Network mode as the settings table says, peeked at before the start makes any file (EUROV
// reads the settings properly later); local when it cannot be read.
bool networkSettingAtStart() {
    rdd::WorkArea& a = rdd::workspace().current();
    try {
        if (!rdd::workspace().use(false, "mwstdat", {}, true, true)) return false;
        const int pos = a.fieldPos("loc_or_net");
        const Value v = pos > 0 && !a.eof() ? a.fieldGet(pos) : Value();
        a.close();
        return v.isChar() && upper(v.str()).starts_with("N");
    } catch (const RtError&) {
        if (a.used()) a.close();
        return false;
    }
}

// The working directory is set up for the desks of several accounts (the README: one group,
// group-writable, setgid).
bool sharedByAccounts() {
    struct stat st {};
    return ::stat(".", &st) == 0 && (st.st_mode & (S_IWGRP | S_ISGID)) != 0;
}

// A desk of a directory shared by several accounts whose umask keeps the group from its new
// files makes tables, indexes and work copies the other accounts may not read or write: said
// once, at its start, before it makes any.
void warnNarrowUmask() {
    if (!umaskNarrowsGroup() || !sharedByAccounts() || !networkSettingAtStart()) return;
    using namespace zev::literals;
    const mode_t umask = currentUmask();
    char mask[8];
    std::snprintf(mask, sizeof mask, "%03o", static_cast<unsigned>(umask));
    const std::string may = umask & 040 ? "weder lesen noch schreiben" : "nicht schreiben";
    const std::string text =
        "Dieser Arbeitsplatz teilt das Arbeitsverzeichnis mit anderen (Netzwerkbetrieb),\n"
        "legt aber mit der umask "_cp + mask + " neue Dateien an, die die Benutzerkonten der\n"
        "anderen Arbeitsplätze "_cp + may + " dürfen.\n\n"_cp +
        "Bitte starten Sie das Programm mit der umask 002\n"
        "(etwa \"umask 002\" im Startskript, siehe README)."_cp;
    onWindowThread([&] { xbp::MsgBox(text, "Fehlendes Zugriffsrecht"); });
}

void eraseLeftovers() {
    std::string prefix = text(vars::get("cDatver"));
    // Hidden copies of pack, copy and index builds that a killed program left behind.
    size_t sep = prefix.find_last_of("/\\");
    rdd::removeLeftoverCopies(sep == std::string::npos ? "." : prefix.substr(0, sep + 1));
    // Each under its own lock (rdd::eraseUnheld): one another workstation holds, or takes at
    // this moment, or of which nothing can be told, stays.
    for (const std::string& pattern : workCopyPatterns())
        for (const std::string& file : workCopiesMatching(prefix, pattern)) rdd::eraseIfNotHeld(file);
}

FreeSpaceProbe& freeSpaceProbe() {
    static FreeSpaceProbe probe;
    return probe;
}

unsigned long long freeBytes(const std::string& dir) {
    if (freeSpaceProbe()) return freeSpaceProbe()(dir);
    struct statvfs st {};
    if (::statvfs(dir.c_str(), &st) != 0) return ~0ULL;  // unknown: the maintenance finds out
    return static_cast<unsigned long long>(st.f_bavail) * st.f_frsize;
}

// Room beside the table for its packed copy and its new index files.
bool roomForMaintenance(const MainTable& t) {
    const std::optional<std::string> table = rdd::findFile(t.name, ".dbf");
    if (!table) return true;  // the open reports the missing table
    std::error_code ec;
    unsigned long long need = std::filesystem::file_size(*table, ec);
    for (const IndexDef& ix : t.indexes)
        if (const auto index = rdd::findFile(ix.file, ".ntx")) need += std::filesystem::file_size(*index, ec);
    const size_t slash = table->rfind('/');
    return freeBytes(slash == std::string::npos ? "." : table->substr(0, slash + 1)) >= need;
}

// In a network installation a table that another workstation has open is used as it
// stands: its running workstations keep its index files current, and the next start that
// finds it free packs and re-indexes it.
void packAndIndex(const MainTable& t, bool network) {
    if (!roomForMaintenance(t)) {
        onWindowThread([&] { xbp::MsgBox(noRoomText(t.name)); });
        return;
    }
    if (network) {
        if (!openAtStart(t.name)) return;
    } else {
        DBaufmachen(t.name, {}, "S");
    }
    rdd::WorkArea& a = rdd::workspace().current();
    std::vector<std::pair<std::string, std::string>> indexes;
    for (const IndexDef& ix : t.indexes) indexes.emplace_back(ix.file, ix.key);
    a.packAndIndex(indexes);
}

void globalSettings() {
    RtSettings& s = settings();
    s.bell = false;
    s.confirm = false;
    s.deleted = true;
    s.exclusive = !networkInstallation();
    int y, m, d;
    splitDate(today(), y, m, d);
    s.epoch = y - 99;
    setDateFormat("dd.mm.yyyy");
    setCentury(true);
}

void openMainTables() {
    for (const StartArea& sa : startAreas()) {
        rdd::workspace().select(sa.area);
        if (sa.indexes.size() == 1) {
            DBaufmachen(sa.table, sa.indexes.front(), "S");
            continue;
        }
        DBaufmachen(sa.table, {}, "S");
        rdd::WorkArea& a = rdd::workspace().current();
        a.orderListClear();
        for (const std::string& ix : sa.indexes) a.orderListAdd(ix);
    }
}

}  // namespace

void startTableEngine() {
    rdd::installTableEngine();
    installWaitNotice();
    installCueNotice();
    installNoPlainFileNotice();
    macro::registerStandardFunctions();
    settings().exclusive = true;
    setDateFormat("dd.mm.yyyy");
    setCentury(true);
    rdd::workspace().select(1);
}

void closeAllTables() {
    rdd::Workspace& ws = rdd::workspace();
    ws.commitAll();
    ws.closeAll();
}

std::vector<std::string> workCopiesMatching(const std::string& prefix, const std::string& pattern) {
    namespace fs = std::filesystem;
    std::string full = prefix + pattern;
    size_t sep = full.find_last_of("/\\");
    std::string dir = sep == std::string::npos ? "." : full.substr(0, sep + 1);
    std::string mask = sep == std::string::npos ? full : full.substr(sep + 1);
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        std::string name = e.path().filename().string();
        if (!e.is_regular_file(ec) || fnmatch(mask.c_str(), name.c_str(), FNM_CASEFOLD) != 0)
            continue;
        found.push_back(prefix + name);
    }
    return found;
}

}  // namespace start

void AppSys() {}

void DecPublic() {
    start::declareStartGlobals();
    EUROV();
    vars::assign("cFirma", Value(start::kFirmLine));
}

void EUROV() {
    start::declareSettingsGlobals();
    macro::setLocaleItem(6, "1");
    macro::setLocaleItem(5, "\xD5");
    macro::setLocaleItem(3, ",");
    macro::setLocaleItem(4, ".");
    dev::Devices::instance().setPrc(0, 0);
    xbp::ClearTypeahead();
    // Read only: a workstation that has the settings open (its settings screen) does not
    // keep another from starting.
    start::openAtStart("mwstdat");
    start::AreaFields rec(rdd::workspace().current());
    start::readLeadingSettings(rec);
    Sage(Value(3), Value(76), Value(start::settingsStatusText()));
    start::readFurtherSettings(rec);
    rdd::workspace().current().close();
    start::bindCurrencyFieldNames(start::text(vars::get("xdmeu")));
}

void INEUx() {
    bool network = start::networkInstallation();
    if (network) settings().exclusive = true;
    start::eraseLeftovers();
    {
        rdd::DirectorySyncBatch batch;  // the directory is synced once, after all tables
        // Each table's new files are synced while the next table is worked on and put in
        // place together after the last one.
        rdd::ReplacementBatch files;
        for (const start::MainTable& t : start::mainTables()) start::packAndIndex(t, network);
        files.finish();
        batch.finish();
    }
    if (network) settings().exclusive = false;
}

void MAIN() {
    start::makeTablesReady();
    bestp(start::kMainTitle);
}

void bestp(const std::string& cTitle) {
    if (start::caseWindow()) {
        start::caseWindow()(cTitle);
        return;
    }
    xbp::MsgBox(start::caseWindowMissingText());
}

CaseWindowFn setBestp(CaseWindowFn fn) {
    CaseWindowFn old = std::move(start::caseWindow());
    start::caseWindow() = std::move(fn);
    return old;
}

namespace start {
void makeTablesReady() {
    warnNarrowUmask();
    refuseWithoutAllOrNothing();
    protectFiles(startFiles());
    // Saves a crash interrupted are undone before anything reads the tables; the work
    // copies are erased only after that, by the maintenance.
    undoInterruptedSaves();
    DecPublic();
    INEUx();
    showNoPlainFilesMet();
    globalSettings();
    openMainTables();
    rdd::workspace().select(1);
}

void setFreeSpaceProbe(FreeSpaceProbe probe) { freeSpaceProbe() = std::move(probe); }

std::string noRoomText(const std::string& table) {
    using namespace zev::literals;
    return "Zu wenig Platz auf dem Datenträger: Die Tabelle "_cp + table +
           " wird beim Start nicht gepackt und nicht neu indiziert."_cp;
}

std::string caseWindowMissingText() {
    using namespace zev::literals;
    return "Das Fallfenster ist noch nicht verfügbar."_cp;
}
}  // namespace start

}  // namespace zev
