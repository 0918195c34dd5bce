#include "start/box_menu.h"

#include <algorithm>
#include <vector>

#include "platform/base/cp850.h"
#include "platform/rt/vars.h"
#include "platform/xbp/xbpcrt.h"
#include "start/sage.h"

namespace zev {

using namespace zev::literals;

namespace {

int intArg(const Value& v, int dflt) { return v.isNum() ? static_cast<int>(v.n()) : dflt; }

std::string padRight(const std::string& s, size_t n) {
    return s.size() >= n ? s : s + std::string(n - s.size(), ' ');
}

// A fixed menu: wrap on, the shared frame, the choice as one character.
std::string fixedMenu(const std::vector<std::string>& items) {
    PrivateFrame frame;  // an undeclared cFunk ends with the menu
    xbp::crtWrap() = true;
    std::vector<Value> v(items.begin(), items.end());
    Value choice = BoxMenu(Value::array(v), Value(6), Value(20), Value(15), Value(60),
                           Value(" Bitte Funktion eingeben : "), Value(), Value(" "), Value("N/W"));
    int n = static_cast<int>(choice.n());
    std::string cFunk = n < static_cast<int>(items.size()) ? std::to_string(n) : "!";
    vars::assign("cFunk", Value(cFunk));
    return cFunk;
}

const std::string kEnd = "!, F10 oder ESC = Ende  ";

}  // namespace

Value BoxMenu(const Value& aMenuItems, const Value& nTop, const Value& nLeft,
              const Value& nBottom, const Value& nRight, const Value& cMenuTitle,
              const Value& nChoice, const Value& cBoxChars, const Value& cMenuColor) {
    xbp::CrtScreen& con = xbp::console();
    if (!aMenuItems.isArray() || static_cast<int>(aMenuItems.size()) > con.maxRow() - 3)
        return Value();
    const std::vector<Value>& items = aMenuItems.arr()->items;
    int count = static_cast<int>(items.size());
    int choice = intArg(nChoice, 1);
    int length = 0;
    for (const Value& it : items) {
        if (!it.isChar()) return Value();
        length = std::max(length, static_cast<int>(it.str().size()));
    }
    int top = intArg(nTop, 0), left = intArg(nLeft, 0);
    int bottom = std::min(con.maxRow(), std::max(top + count + 2, intArg(nBottom, con.maxRow())));
    int right = std::min(con.maxCol(), std::max(left + length + 3, intArg(nRight, con.maxCol())));
    std::string frame = cBoxChars.isChar() ? cBoxChars.str() : xbp::CrtScreen::doubleFrame();
    std::string oldColor = con.setColor(cMenuColor.isChar() ? cMenuColor.str() : con.colorSpec());

    con.clearRect(top, left, bottom, right);
    con.box(top, left, bottom, right, frame);
    if (cMenuTitle.isChar()) {
        int titleLen = static_cast<int>(cMenuTitle.str().size());
        Sage(Value(top), Value(left + (right - left - titleLen) / 2),
             Value("[" + cMenuTitle.str() + "]"));
    }
    BoxShadow(top, left, bottom, right);
    int row = top + (bottom - top - count) / 2 + 1;
    int col = left + (right - left - length) / 2 + 1;
    for (int i = 0; i < count; ++i) con.prompt(row + i, col, padRight(items[i].str(), length));
    int chosen = xbp::menuTo(choice);
    con.setColor(oldColor);
    return Value(chosen);
}

void BoxShadow(int nTop, int nLeft, int nBottom, int nRight) {
    xbp::CrtScreen& con = xbp::console();
    int shadowRow = std::min(nBottom + 1, con.maxRow());
    int shadowCol = std::min(nRight + 1, con.maxCol());
    con.setAttr(shadowRow, nLeft + 1, shadowRow, shadowCol, 7);
    con.setAttr(nTop + 1, shadowCol, nBottom, shadowCol, 7);
}

std::string AalMenu() {
    return fixedMenu({"1  Anlegen              ", "2  Ansehen / Ändern     "_cp,
                      "L  Löschen              "_cp, "-                       ", kEnd});
}

std::string Aal2Menu() { return AalMenu(); }

std::string AdMenu() {
    return fixedMenu({"1  Ansehen              ", "2  Drucken              ",
                      "-                       ", kEnd});
}

std::string AalnMenu() {
    return fixedMenu({"1  Anlegen (alt)        ", "2  Ansehen / Ändern (alt)"_cp,
                      "L  Löschen (alt)        "_cp, "N  Neue Maske           ", kEnd});
}

std::string AaluMenu() {
    return fixedMenu({"1  Anlegen              ", "2  Ansehen / Ändern     "_cp,
                      "L  Löschen              "_cp, "4  Übersicht            "_cp, kEnd});
}

std::string AaludMenu() {
    return fixedMenu({"1  Anlegen              ", "2  Ansehen / Ändern     "_cp,
                      "L  Löschen              "_cp, "4  Übersicht und Drucken"_cp, kEnd});
}

}  // namespace zev
