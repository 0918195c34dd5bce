// The text-mode keyboard: the keyboard buffer (KEYBOARD, CLEAR TYPEAHEAD), the table of
// actions on text-mode key numbers (SetKey), and the key functions Inkey, NextKey, LastKey.
//
// Text-mode key numbers are those of the text console (textModeKey: Up 5, Down 24, PgDn 3,
// F1 28, F2..F10 -1..-9, ...); a key event of the queue is translated once, when it is
// read. Buffered keys come before the queue. The console's wait (readConsoleKey, and MENU TO
// over it) runs the action of a key instead of answering the key; Inkey answers every key
// as it is, as the classic raw key reader does.
#pragma once

#include <string_view>

#include "platform/rt/value.h"

namespace zev::xbp {

// KEYBOARD cText: empties the buffer, then puts the characters of the text into it.
void Keyboard(std::string_view cp850);
// CLEAR TYPEAHEAD: empties the buffer.
void ClearTypeahead();

// SetKey(nKey): the action on the text-mode key number, NIL when none.
Value SetKey(int nKey);
// SetKey(nKey, bAction): assigns the action (anything but a block removes it); answers the
// previous one, NIL when none. The console's wait calls it with the classic arguments
// (procedure name, line, variable name), here "", 0, "".
Value SetKey(int nKey, const Value& action);

// Inkey(): the next key without waiting, 0 when none. Inkey(n): waits at most n seconds
// for a key (fractions allowed), a pause that only a key ends: other events stay queued for
// whoever reads next. Inkey(0) waits without limit, handing other events to their parts
// meanwhile, as the console's wait does. Answers the text-mode key number, 0 when the time
// ran out.
int Inkey();
int Inkey(double seconds);
// The key Inkey would answer next, left where it is; 0 when none is waiting.
int NextKey();
// The key read last by Inkey or the console's wait (text-mode number).
int LastKey();

// The console's wait: the next key, buffered keys first, then keyboard events of the queue
// (other events are handed to their parts meanwhile). A key with an action runs the action
// and the wait goes on. Answers the key as the queue numbers it (a buffered character is
// its code in both numberings).
int readConsoleKey();

// Forgets buffer, actions and last key (resetEventState calls it).
void resetKeyboard();

// Registers Keyboard/__Keyboard, ClearTypeahead, SetKey, Inkey, NextKey, LastKey.
void registerKeyboardFunctions();

}  // namespace zev::xbp
