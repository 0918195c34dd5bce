// The character-grid print layer: a printout addresses the page as text rows and columns.
// Drucker_anW switches output to the printer, Sage writes a text at a row and column,
// NeueSeite starts a page, Drucker_aus switches back. With a port setting cLPT beginning
// with "LPTA" the layer draws through a presentation space on the default printer (a system
// printer or the PDF printer); otherwise it writes to the character printer on port "LPT1"
// (the port table ports.txt says where that is), whatever port cLPT names.
#pragma once

#include <string>

#include "platform/rt/value.h"

namespace zev::sheets {

// Starts a printout; nP 1 echoes sequential output to the printer (console off), any other
// value makes the printer the output device of positioned output. No readiness check.
bool Drucker_anW(int nP);
// As Drucker_anW with a readiness check of the character printer: while it is not ready the
// alert "Drucker ist nicht bereit" offers "Wiederholen" and "Abbrechen"; "Abbrechen" sets
// the caller's funk to "!" and answers false.
bool Drucker_an(int nP);
// Ends the printout and gives output back to the screen. Output that went into a plain file
// (its port not set up in ports.txt) is announced in a message naming the file.
bool Drucker_aus();
// That message, for the port name and the file's full path.
std::string printFileText(const std::string& port, const std::string& file);
// The layer's writer of Sage(nRow, nCol, cSay) (start/sage.h): on the output device in mode
// cLPTSCR "S" (answers nothing), else drawn on the layer's presentation space in font slot 1
// (answers the pen position {x, y} after the text).
Value sageWriter(const Value& nRow, const Value& nCol, const Value& cSay);
// Starts a new page (on the layer's print job, or a page eject of the character printer).
bool NeueSeite();

// The older start and end routines, run by name from button programs.
bool Drucker_aus_();
bool Drucker_an_(int nP);
bool Drucker_anW_(int nP);

// Makes sageWriter the writer the program's Sage calls.
void installSageWriter();

}  // namespace zev::sheets
