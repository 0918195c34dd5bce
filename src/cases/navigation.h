// Case navigation and case deletion, started by the push buttons of the case mask, and the
// record-buffer routines of the case screens. Moving the record pointer of work area 1 makes
// the case window write its changed fields before the move and read the new case after it;
// these routines only move the pointer, remove a case that never received an order number,
// release the record lock and renew the case window's record buffer.
#pragma once

#include "platform/rt/value.h"

namespace zev {

// Each moves work area nA and answers true; for nA = 1 (the case table) with the clean-up
// before and the renewed record buffer after the move.
bool ZumAnfang(int nA);
bool Zurueck(int nA);
bool Vorwaerts(int nA);
bool ZumEnde(int nA);
// One record forward, staying on the last record at the end.
bool VorSkip(int nA);

// Deletes the case nAuf (the current record of work area 1) with its insurance entries and
// invoice lines after the question; afterwards the case window shows a case that exists: the
// next one, or the previous one when the deleted case was the last.
void Loeschen(const Value& oDlg1, double nAuf);

// Record-buffer routines.
Value SatzGetBest();
bool BestGeaendert();
Value SatzPutBest(const Value& aData);
Value SatzGet();
Value SatzDiff();
bool SatzPut();
bool Trckng();

namespace cases {
// The case window's record buffer (oBestMaske:aData1) := a new empty one; nothing when no
// case window is there.
void renewCaseBuffer();
// The deletion itself, all or nothing: the insurance entries and invoice lines of nAuf and
// the case (the current record of work area 1). False when it failed and the clerk was told
// (owner `owner`): nothing was deleted.
bool deleteWholeCase(double nAuf, const Value& owner);
// "Gesamt-Auftrag Nr.    123 löschen?"
std::string deleteTitle(double nAuf);
}  // namespace cases

}  // namespace zev
