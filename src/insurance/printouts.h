// The printouts of the insurance screen and the insurer register: one insurance form per
// entry (sheet "Bl_v"), the small and the large envelope, the power of attorney, the letter
// to an address (the file auftadr.txt opened in the text program) and the envelope at the
// position of the settings. The character-grid printouts go through the print layer
// (Drucker_anW, Sage, NeueSeite, Drucker_aus), reached by name.
#pragma once

#include <string>
#include <vector>

#include "platform/rt/value.h"

namespace zev {

bool VERSDRUCKA(const std::string& cAuf, const Value& oDlg1);
void KuvertKlein();
void KuvertGross();
void Vollmacht();
bool AdressBrief(const Value& oDlg1, const Value& name1, const Value& name2, const Value& strasse,
                 const Value& plz_ort);
bool AdressKuvert(const Value& name1, const Value& name2, const Value& strasse, const Value& plz_ort);

namespace insurance {

// The five layout digits of f12 ("20111" -> 2, 0, 1, 1, 1); a blank or other non-digit is 0.
struct LetterLayout {
    int d[5] = {0, 0, 0, 0, 0};
};
LetterLayout letterLayout(const std::string& f12);
// A text block split into lines of at most 65 characters: a line end ends a line, a longer
// line breaks after its last blank that fits, a longer word is cut; lines trimmed of
// trailing blanks.
std::vector<std::string> wrapTextBlock(const std::string& bytes, size_t width = 65);
// The text program's command: the program and its fixed arguments, split at blanks; an
// empty setting or a Windows program name means the desktop's opener xdg-open.
std::vector<std::string> textProgramCommand(const std::string& cTextProg);

}  // namespace insurance
}  // namespace zev
