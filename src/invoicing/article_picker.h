// Taking an article of the register art into the current line of a grid work copy: directly
// when the typed number was found (RZeileSpeichern), or through the pick list "Artikel/Leistung
// auswählen" with text search and series stepping (RechBSuch). Both fill the line by one rule
// that keeps the invoice editor's running sums and, with two description lines, puts the
// article's second description into a line of its own.
#pragma once

#include <string>

#include "platform/rt/value.h"

namespace zev::invoicing {

// Fills the current line of the current work area from the article on which art stands.
void RZeileSpeichern(const std::string& cAuf);
// The pick list; nA NIL means the current work area. Answers 0.
int RechBSuch(const std::string& cAuf, const std::string& cArt, const Value& oDlg1, const Value& nFontR,
              const Value& nColor, const Value& nA, const std::string& cSuchfeld = {});
// The same, answering whether the line was filled (false: left without a choice).
bool pickArticle(const std::string& cAuf, const std::string& cArt, const Value& oDlg1, const Value& nFontR,
                 const Value& nColor, const Value& nA, const std::string& cSuchfeld = {});
// The line fill itself, on the current record of work area nA.
void fillLine(const std::string& cAuf, int nA);

}  // namespace zev::invoicing
