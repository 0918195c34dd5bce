#include "preview/blattfa.h"

#include "masks/mgetx.h"
#include "masks/mstatic.h"
#include "masks/value_util.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/block.h"
#include "platform/rt/vars.h"
#include "platform/xbp/events.h"
#include "platform/xbp/xbptabpage.h"
#include "sheets/area_eval.h"
#include "sheets/sheet_tables.h"
#include "start/focus_hilite.h"

namespace zev::preview {

using namespace zev::xbp;
using masks::intArg;
using masks::numArg;
using masks::push;
using masks::rtrim;
using masks::textArg;

namespace {

Value ppList(int background, const std::string& font) {
    return Value::array({Value::array({Value(XBP_PP_FGCLR), Value(1)}),
                         Value::array({Value(XBP_PP_BGCLR), Value(background)}),
                         Value::array({Value(XBP_PP_COMPOUNDNAME), Value(font)})});
}

// Text padded with blanks, or cut, to the field length.
std::string padded(const Value& v) {
    std::string s = textArg(v);
    s.resize(kFieldLength, ' ');
    return s;
}

void setElement(const Value& list, size_t i, const Value& v) {
    auto& items = list.arr()->items;
    if (items.size() < i) items.resize(i);
    items[i - 1] = v;
}

// A sheet expression's value as the text of an entry field: as sheet texts are made, and
// logicals as .T./.F. (other values give an empty field).
std::string valueText(const Value& v) {
    std::string out;
    if (sheets::valueAsText(v, out)) return out;
    if (v.isLogical()) return v.l() ? ".T." : ".F.";
    return {};
}

// Page codes of the group rows: their rows are edited nowhere.
bool isGroupRow(const std::string& seite) {
    if (seite.empty()) return false;
    switch (seite[0]) {
    case 'R': case 'r': case 'V': case 'v': case 'K': case 'k': case '2': return true;
    default: return false;
    }
}

// The row value r that places a row (first rows clamped, later rows relative by default).
double rowValue(double zeile, bool first, bool paramList) {
    if (first) {
        if (paramList) return zeile > 2 ? 2 : (zeile < 1 ? 1 : zeile);
        return zeile > 1 ? 1 : zeile;
    }
    return (zeile == 0 || zeile < -1) ? -1 : zeile;
}

XbpPtr partValue(const Value& v) { return partOf(v); }

// A text that draws a line ("%" or "|" and a length) and no text: nothing to edit.
bool drawsLine(const Value& text) {
    const std::string t = rtrim(textArg(text));
    return t.size() > 1 && (t[0] == '%' || t[0] == '|') &&
           t.find_first_not_of("0123456789.", 1) == std::string::npos;
}

}  // namespace

std::string editorFont(double nV) {
    if (nV > 1.5) return "12.Arial";
    if (nV > 1) return "10.Arial";
    return "8.Arial";
}

// The running placement of labelled rows: one height for all pages and both lists.
struct BlattFA::Geometry {
    double yPrev = 0;
    double h = 20;
    Value ppSle, ppTxt;
    // Of the row being placed:
    double y = 0, W = 0;
};

void BlattFA::INIT(const Value& oParent, const Value& oOwner, const Value& aPos, const Value& ASize,
                   const Value&, const Value& lVisible, const Value&, const Value& aBlattG,
                   const Value& aParamG) {
    Value nV = vars::get("nV");
    aPPTxt_ = ppList(-34, editorFont(nV.isNum() ? nV.n() : desktopSize().w / 800.0));
    BEArea = Value::array({oParent});
    BENr = 1;
    struct PageDef {
        const char* caption;
        int pre, post;
    };
    static const PageDef pages[] = {{"~Parameter", 0, 80}, {"Da~ten-1", 20, 60}, {"Para~meter-2", 40, 40}};
    std::weak_ptr<Object> weak = self();
    for (const PageDef& d : pages) {
        auto page = XbpPart::make<XbpTabPage>();
        page->init(oParent, oOwner, aPos, ASize, aPPTxt_, lVisible);
        page->caption = Value(d.caption);
        page->preOffset = d.pre;
        page->postOffset = d.post;
        page->clipSiblings = true;
        page->tabStop = true;
        page->create();
        page->maximize();
        page->minimize();
        page->setSlot(Slot::TabActivate, makeBlock([weak](Args& a) {
                          if (auto o = weak.lock()) static_cast<BlattFA&>(*o).activatePage(a[2]);
                          return Value();
                      }));
        push(BEArea, Value(ObjectPtr(page)));
        ++BENr;
    }
    if (auto first = std::static_pointer_cast<XbpTabPage>(partValue(BEArea.at(2)))) first->maximize();

    GruppenBox = Value::array();
    TextZeile = Value::array();
    DruckKnopf = Value::array();
    SingleZeile = Value::array();
    editControls = Value::array();
    appendControls_ = Value::array();
    keyControls_ = Value::array();
    GBNr = TZNr = DKNr = SZNr = 0;
    // The editor has no key handler of its own: the preview dialog's adoption of the fields
    // replaces this callback before any key arrives.
    keyboardBlock_ = makeBlock([](Args&) { return Value(); });
    aBlatt = aBlattG.isArray() ? aBlattG : Value::array();
    aBlattZ = Value::array();
    aParam = aParamG.isArray() ? aParamG : Value::array();
    for (auto& c : col) c = Value::array();
    for (auto& c : colP) c = Value::array();
}

void BlattFA::CREATE(const Value&, const Value& oOwner, const Value&, const Value&, const Value&,
                     const Value&, const Value& nBz) {
    const XbpSize desk = desktopSize();
    const double nV = desk.w / 800.0;
    Geometry g;
    g.yPrev = desk.h - 60 * nV;
    g.h = numArg(nBz, 20);
    g.ppSle = ppList(-47, editorFont(nV));
    g.ppTxt = ppList(-34, editorFont(nV));
    rdd::Workspace& ws = rdd::workspace();
    const int area = ws.currentArea();
    PrivateFrame frame;
    frame.declare("cB");
    frame.declare("cF");
    frame.declare("xF");

    for (size_t j = 1; j <= aParam.size(); ++j) createParamRow(j, g);
    LeditC = static_cast<int>(editControls.size());
    for (size_t i = 1; i <= aBlatt.size(); ++i) {
        createSheetRow(i, oOwner, g);
        std::vector<Value> row;
        for (int c = 0; c < kRowCols; ++c) row.push_back(col[c].at(i));
        setElement(aBlatt, i, Value::array(std::move(row)));
    }
    ws.select(area);
}

void BlattFA::placeRow(const Value& page, double r, Geometry& g) {
    XbpPtr p = partValue(page);
    const XbpSize s = p ? p->currentSize() : XbpSize{};
    g.W = s.w;
    g.y = r < 1 ? g.yPrev + g.h * r : s.h - g.h - 1.5 * g.h * r;
    g.yPrev = g.y;
}

void BlattFA::makeLabel(const Value& page, const std::string& prompt, const Geometry& g) {
    auto label = XbpPart::make<masks::MStatic>();
    label->Init(page, Value(), pointValue({0, static_cast<int>(g.y)}),
                sizeValue({static_cast<int>(0.2 * g.W), static_cast<int>(g.h)}), g.ppTxt, Value(),
                Value(XBPSTATIC_TYPE_TEXT), Value(rtrim(prompt)));
    push(TextZeile, Value(ObjectPtr(label)));
    ++TZNr;
    label->CREATE();
}

Value BlattFA::makeField(const Value& page, const Value& owner, const Value& column, size_t element,
                         const Geometry& g) {
    setElement(column, element, Value(padded(column.at(element))));
    auto field = XbpPart::make<masks::MGetX>();
    field->INIT(page, owner, pointValue({static_cast<int>(0.2 * g.W), static_cast<int>(g.y)}),
                sizeValue({static_cast<int>(0.78 * g.W), static_cast<int>(g.h)}), g.ppSle, Value(),
                Value(0), Value(kFieldLength), Value(true), Value(), Value(), Value(), Value(), column,
                Value(static_cast<int>(element)));
    push(SingleZeile, Value(ObjectPtr(field)));
    ++SZNr;
    return Value(ObjectPtr(field));
}

void BlattFA::createParamRow(size_t j, Geometry& g) {
    const Value row = aParam.at(j);
    for (int c = 0; c < kRowCols; ++c) push(colP[c], row.at(c + 1));
    const double zeile = numArg(colP[C_ZEILE].at(j));
    const double r = rowValue(zeile, j == 1, true);
    const std::string seite = textArg(colP[C_SEITE].at(j));
    const bool mainPage = (seite.starts_with("P") || seite.starts_with("p")) && zeile > 0;
    const Value page = BEArea.at(mainPage ? 2 : 4);
    placeRow(page, r, g);
    makeLabel(page, textArg(colP[C_PROMPT].at(j)), g);
    Value fieldValue = makeField(page, Value(), colP[C_TEXT], j, g);
    auto field = std::static_pointer_cast<masks::MGetX>(fieldValue.obj());
    if (mainPage) field->cargo = Value(rtrim(textArg(colP[C_FELD].at(j))));
    field->clipSiblings = false;
    std::weak_ptr<Object> weak = self();
    field->setSlot(Slot::KillInputFocus, makeBlock([weak](Args& a) {
                       DeHiliteSle(a[2]);
                       auto o = weak.lock();
                       XbpPtr f = partOf(a[2]);
                       auto get = std::dynamic_pointer_cast<editctl::XbpGet>(f);
                       if (!o || !get || !get->changed) return Value();
                       const Value vorschau = static_cast<BlattFA&>(*o).Vorschau;
                       masks::sendTo(vorschau, "ParUpdate");
                       masks::sendTo(vorschau, "UPDATE");
                       return Value();
                   }));
    field->CREATE();
    addEditControl(fieldValue);
}

void BlattFA::createSheetRow(size_t i, const Value& oOwner, Geometry& g) {
    const Value row = aBlatt.at(i);
    for (int c = 0; c < kRowCols; ++c) push(col[c], row.at(c + 1));
    const std::string seite = textArg(col[C_SEITE].at(i));
    const std::string na = textArg(col[C_NA].at(i));
    if (isGroupRow(seite)) {
        addEditControl(col[C_FELD].at(i));
        return;
    }
    Value column;
    if (na.starts_with("t") && drawsLine(col[C_TEXT].at(i))) {
        addEditControl(col[C_TEXT].at(i));
        return;
    }
    if (na.starts_with("t")) column = col[C_TEXT];
    else if (na.starts_with("f") || na.starts_with("v")) column = col[C_FELD];
    else {
        addEditControl(otherRowSlot(i));
        return;
    }
    const double r = rowValue(numArg(col[C_ZEILE].at(i)), i == 1, false);
    const Value page = BEArea.at(3);
    placeRow(page, r, g);
    makeLabel(page, textArg(col[C_PROMPT].at(i)), g);
    if (na.starts_with("v")) {
        const std::string cF = textArg(col[C_FELD].at(i));
        vars::assign("cF", Value(cF));
        const Value xF = sheets::evalSheetExpr(cF);
        vars::assign("xF", xF);
        if (xF.isNil()) {
            setElement(col[C_FELD], i, Value("&(" + cF + ")"));
            addEditControl(col[C_FELD].at(i));
            return;
        }
        setElement(col[C_FELD], i, Value(valueText(xF)));
    }
    Value fieldValue = makeField(page, oOwner, column, i, g);
    auto field = std::static_pointer_cast<masks::MGetX>(fieldValue.obj());
    field->cargo = Vorschau;
    field->setSlot(Slot::KillInputFocus, makeBlock([](Args& a) {
                       DeHiliteSle(a[2]);
                       auto get = std::dynamic_pointer_cast<editctl::XbpGet>(partOf(a[2]));
                       if (!get) return Value();
                       get->GetData(true);
                       masks::sendTo(get->cargo, "UPDATE");
                       return Value();
                   }));
    field->CREATE();
    addEditControl(fieldValue);
}

// The edit slot of a row without label: its text, or its deferred or evaluated expression.
Value BlattFA::otherRowSlot(size_t i) {
    const Value text = col[C_TEXT].at(i);
    if (!sheets::trimRight(textArg(text)).empty()) return text;
    const std::string feld = textArg(col[C_FELD].at(i));
    if (feld.empty()) return col[C_FELD].at(i);
    const std::string bereich = textArg(col[C_BEREICH].at(i));
    const Value v = bereich.starts_with("v") ? Value("&(" + feld + ")") : sheets::evalInArea(bereich, feld);
    setElement(col[C_FELD], i, v);
    return v;
}

void BlattFA::destroy(const Value&) {
    for (Value* list : {&BEArea, &GruppenBox, &TextZeile, &DruckKnopf, &SingleZeile, &editControls,
                        &appendControls_, &keyControls_, &aBlatt, &aParam, &aBlattZ})
        if (list->isArray()) list->arr()->items.clear();
    for (auto& c : col)
        if (c.isArray()) c.arr()->items.clear();
    BENr = GBNr = TZNr = DKNr = SZNr = 0;
    keyboardBlock_ = makeBlock([](Args&) { return Value(0); });
}

void BlattFA::addEditControl(const Value& x) {
    if (x.isObject()) {
        if (masks::containsObject(editControls, x.obj())) return;
        push(editControls, x);
        addKeyControl(x);
        return;
    }
    push(editControls, x);
}

void BlattFA::addAppendControl(const Value& o) {
    if (!o.isObject() || masks::containsObject(appendControls_, o.obj())) return;
    push(appendControls_, o);
    addKeyControl(o);
}

void BlattFA::addKeyControl(const Value& o) {
    if (!o.isObject() || masks::containsObject(keyControls_, o.obj())) return;
    push(keyControls_, o);
    if (XbpPtr p = partOf(o)) p->setSlot(Slot::Keyboard, keyboardBlock_);
}

void BlattFA::activatePage(const Value& oPage) {
    size_t n = 0;
    for (size_t k = 2; k <= BEArea.size(); ++k)
        if (BEArea.at(k).isObject() && oPage.isObject() && BEArea.at(k).obj() == oPage.obj()) n = k;
    if (n == 0) return;
    for (size_t k = 2; k <= BEArea.size(); ++k)
        if (k != n)
            if (auto p = std::dynamic_pointer_cast<XbpTabPage>(partValue(BEArea.at(k)))) p->minimize();
    auto page = std::dynamic_pointer_cast<XbpTabPage>(partValue(oPage));
    if (!page) return;
    page->maximize();
    const auto& children = page->childList();
    SetAppFocus(children.empty() ? XbpPtr(page) : children.front());
}

}  // namespace zev::preview
