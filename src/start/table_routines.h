// The shared routines through which every screen opens a table, appends, deletes, recalls
// and locks records. They hide single-user (exclusive tables) and network (shared tables)
// installations alike: opening and appending retry and then ask whether to go on (No ends
// the program), the lock for editing waits behind the LockNotice until it is granted.
// None of them reports a failure to its caller; only inside a save a wait ends, with an
// error that undoes the save.
#pragma once

#include <functional>
#include <string>

#include "platform/rt/value.h"

namespace zev {

namespace rdd {
class WorkArea;
}

// Opens table `dat` in the current work area (alias `dat`), exclusively when `schalt` begins
// with "E", else as the global exclusive setting says. With `ind` given, `ind` becomes the
// area's only index. Returns upfehl (0).
int DBaufmachen(const std::string& dat, const std::string& ind = {},
                const std::string& schalt = "S");
// One timed open cycle: true when the table is open. `wait` seconds, 0 = for ever.
bool Net_use(const std::string& file, bool exUse, double wait);
// Appends a blank record (current and locked), retrying in half seconds; 0 = for ever.
bool ADD_REC(double wait);
// Locks the current record, retrying likewise.
bool REC_LOCK(double wait);
// Append and lock with the user's say on retry; return upfehl (0).
int Satzappend();
int Satzsperren();
// Releases the record locks of the current work area.
bool Satzentsperren();
// Set or remove the deletion mark of the current record, after waiting for its lock as
// Satzsp does; the lock stays held. Return upfehl (0).
int Satzdelete();
int Satzrecall();
// Locks the current record, showing the LockNotice (owned by oDlg1) after every refused
// attempt until the lock is granted (inside a save: start::lockInSave). The lock stays held.
bool Satzsp(const Value& oDlg1 = {});
// True when the key is not found in index order nOrder of the current area; order and
// record are kept.
bool IsIndexUnique(int nOrder, const Value& key);

// Order numbers are sought in the order-number index, order 1 of the case, insurance and
// invoice-line tables, whatever order a window left active (the case search leaves the name
// index active after a search by name). While an OrderNumberIndex lives, that index is the
// controlling one; the order active before comes back with the record pointer where it is.
class OrderNumberIndex {
public:
    explicit OrderNumberIndex(rdd::WorkArea& a);
    ~OrderNumberIndex();
    OrderNumberIndex(const OrderNumberIndex&) = delete;
    OrderNumberIndex& operator=(const OrderNumberIndex&) = delete;

private:
    rdd::WorkArea& a_;
    int previous_;
};
// Seeks an order-number key ("str(auftrnr,6,0)", soft or exact) in that index; true when found.
bool seekOrderNumber(rdd::WorkArea& a, const Value& key, bool soft = false);

namespace start {
// The open-conflict question: "Weitermachen?" under "Datensatz ist schon gesperrt", Yes/No.
// True for Yes.
bool askToGoOn();
// The pause of the retry loops: a key press ends it early and is used up.
void retryPause(double seconds);
// Inside a save (a running transaction) the lock waits of the routines above end: `attempt`
// is repeated, without notices or questions, for at most the save's lock wait; then the
// error kSaveLockWait (its description names what was waited for: "Auftrag 1041") leaves the
// save, which is rolled back. After each round of the wait the caller's work area is selected
// again and on its record, as before the wait (the notice runs other windows' code).
void lockInSave(const std::function<bool()>& attempt, rdd::WorkArea& a);
constexpr int kSaveLockWait = 1090;
// The longest lock wait inside a save, in seconds (10; tests shorten it).
void setSaveLockWait(double seconds);
// A work copy that marks a record as being edited, made and held in one step by `take` (false
// when it exists already). One that no workstation holds (left by a workstation that died) is
// erased under its own lock and taken without a word; while another workstation holds it the
// clerk sees `busyText` ("... wird schon bearbeitet! ; Nochmal versuchen? ; (Abbrechen mit
// ESC) ") and tries again with OK or gives up with Esc (false). A copy of which nothing can be
// told (another account's file this one may not read, no lock question answered) stays, and
// the clerk is told that and why instead.
bool takeWorkCopy(const std::function<bool()>& take, const std::string& file, const std::string& busyText,
                  const Value& owner);
// Before a save stores what a work copy holds: true while the copy's name still leads to the
// file `copy` has open. Else the copy no longer marks the record as edited here (its name was
// erased or taken by another workstation): the clerk is told, with the head of `busyText`,
// that the record is edited elsewhere and nothing was stored (false).
bool copyStillHeld(rdd::WorkArea& copy, const std::string& busyText, const Value& owner);
// Opens `dat` in the current work area for the start-up: exclusively when no other
// workstation has it open (true), else shared as the running workstations use it (false).
// Only a table that can be opened neither way (another start holds it for its own
// maintenance) brings up the open-conflict question.
bool openAtStart(const std::string& dat);
}  // namespace start

}  // namespace zev
