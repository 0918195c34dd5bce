#include "sheets/value_entry.h"

#include <array>
#include <cmath>

#include "masks/ovdialog.h"
#include "platform/base/cp850.h"
#include "platform/base/numbers.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/block.h"
#include "platform/rt/vars.h"
#include "platform/xbp/events.h"
#include "platform/xbp/keys.h"
#include "platform/xbp/xbpsle.h"
#include "platform/xbp/xbpstatic.h"
#include "sheets/area_eval.h"
#include "sheets/kurzlang.h"
#include "sheets/sheet_tables.h"
#include "start/focus_hilite.h"

namespace zev::sheets {

using namespace zev::xbp;

namespace {

constexpr int kTextInput = 70;   // characters of a text row's field
constexpr int kValueInput = 50;  // characters of a field or expression row's field
constexpr int kFieldColour = -47;
constexpr int kAreaColour = 12;

// One row while the dialog works on it: its ten values, and its entry field (none for a
// row without one).
struct EntryRow {
    std::array<Value, kRowSize> v;
    std::shared_ptr<XbpSLE> field;

    Value& at(SheetCol c) { return v[c - 1]; }
    std::string text(SheetCol c) const { return v[c - 1].isChar() ? v[c - 1].str() : std::string(); }
};

int scaled(double nV, double n) { return static_cast<int>(std::trunc(n * nV)); }

// The layout of the captions: columns of rows from the top line downwards.
struct Layout {
    double nV;
    int nBo;
    int nBr = 0;
    int j = 0;

    explicit Layout(double v) : nV(v), nBo(scaled(v, 430)) {}

    int y() const { return nBo - scaled(nV, j * 25.0); }

    // Before every row: a row of page code "n" or a full column starts the next column.
    void columnRule(size_t i, const std::string& seite) {
        const bool full = y() < scaled(nV, 30);
        const bool newColumn = seite.starts_with("n");
        if (i != 0 && (newColumn || full)) nBr += scaled(nV, 370);
        if (full || newColumn) j = 0;
    }
};

// A number becomes its standard text, a date its text in the date format, a text stays;
// any other value gives nothing and the row keeps its field name or expression.
bool convertToText(const Value& v, std::string& out) { return valueAsText(v, out); }

std::shared_ptr<XbpSLE> makeField(const XbpPtr& parent, Layout& lay, const std::string& prompt, int inputLength) {
    lay.j += 1;
    const int y = lay.y();
    auto label = XbpPart::make<XbpStatic>();
    label->type = XBPSTATIC_TYPE_TEXT;
    label->options = XBPSTATIC_TEXT_RIGHT | XBPSTATIC_TEXT_VCENTER;
    label->clipSiblings = true;
    label->init(Value(ObjectPtr(parent)), {}, pointValue({lay.nBr + scaled(lay.nV, 30), y}),
                sizeValue({scaled(lay.nV, 100), scaled(lay.nV, 25)}));
    label->setCaption(Value(prompt));
    label->create();

    auto field = XbpPart::make<XbpSLE>();
    field->tabStop = true;
    field->group = XBP_WITHIN_GROUP;
    field->init(Value(ObjectPtr(parent)), {}, pointValue({lay.nBr + scaled(lay.nV, 140), y}),
                sizeValue({scaled(lay.nV, 200), scaled(lay.nV, 25)}));
    field->setBufferLength(inputLength);
    field->create();
    field->setColorBG(Value(kFieldColour));
    field->setSlot(Slot::SetInputFocus, start::hiliteBlock());
    field->setSlot(Slot::KillInputFocus, start::deHiliteBlock());
    return field;
}

std::shared_ptr<masks::OVDialog> makeWindow(const Value& oDlg1, double nV) {
    auto dlg = XbpPart::make<masks::OVDialog>();
    dlg->init(Value(ObjectPtr(AppDesktop())), oDlg1, pointValue({10, 10}),
              sizeValue({scaled(nV, 740), scaled(nV, 460)}), Value(), Value(false));
    dlg->title = Value("Felder korrigieren/eingeben");
    dlg->taskList = true;
    dlg->maxButton = false;
    dlg->clipSiblings = true;
    dlg->border = 10;
    dlg->create();
    // The loop reads the fields before it destroys the window itself.
    dlg->setSlot(Slot::Close, makeBlock([](Args&) { return Value(); }));
    dlg->drawingArea()->setColorBG(Value(kAreaColour));
    dlg->drawingArea()->clipSiblings = true;
    return dlg;
}

// The rules of one row: resolves its values and makes its caption and entry field.
void buildRow(EntryRow& r, const XbpPtr& area, Layout& lay) {
    const std::string seite = r.text(kSeite);
    const std::string na = r.text(kNa);
    const std::string bereich = r.text(kBereich);
    const Value incoming = r.at(kFeld);
    const std::string feld = incoming.isChar() ? incoming.str() : std::string();
    vars::assign("aBlattZ", Value::array(std::vector<Value>(r.v.begin(), r.v.end())));

    if (upper(seite).starts_with("R") || upper(seite).starts_with("V")) return;  // group template rows

    auto setFromArea = [&]() {
        vars::assign("cB", Value(bereich));
        vars::assign("cF", incoming);
        r.at(kFeld) = evalInArea(bereich, feld);
    };
    if (na.starts_with("t")) {
        vars::assign("cF", incoming);
        r.field = makeField(area, lay, r.text(kPrompt), kTextInput);
        if (feld.find_first_not_of(' ') != std::string::npos && val(bereich) > 0) setFromArea();
    } else if (na.starts_with("f")) {
        vars::assign("cB", Value(bereich));
        vars::assign("cF", incoming);
        std::string shown;
        if (convertToText(evalInArea(bereich, feld), shown)) r.at(kFeld) = Value(shown);
        r.field = makeField(area, lay, r.text(kPrompt), kValueInput);
        r.at(kText) = Value("");
    } else if (na.starts_with("v") && bereich.starts_with("v")) {
        vars::assign("cF", incoming);
        std::string shown;
        if (convertToText(evalSheetExpr(feld), shown)) r.at(kFeld) = Value(shown);
        r.field = makeField(area, lay, r.text(kPrompt), kValueInput);
    } else if (bereich.starts_with("v")) {
        vars::assign("cF", incoming);
        r.at(kFeld) = Value("&(" + feld + ")");
    } else {
        vars::assign("cB", Value(bereich));
        if (!feld.empty() && static_cast<unsigned char>(feld[0]) > 32) setFromArea();
    }
    // Marital status and confession fields show and print their long forms.
    const std::string key = upper(feld);
    if ((key.starts_with("FAM") || key.starts_with("KONF")) && r.at(kFeld).isChar())
        r.at(kFeld) = Value(Kurzlang(r.at(kFeld).str()));

    if (r.field) {
        std::string shown;
        convertToText(na.starts_with("t") ? r.at(kText) : r.at(kFeld), shown);
        r.field->setData(Value(trimRight(shown)));
    }
}

// Tab and the arrow keys move between the entry fields, as the window's keyboard group does.
void moveFocus(const std::vector<std::shared_ptr<XbpSLE>>& fields, int step) {
    if (fields.empty()) return;
    const XbpPtr now = focusPart();
    const int n = static_cast<int>(fields.size());
    int at = 0;
    for (int i = 0; i < n; ++i)
        if (fields[i] == now) at = i;
    SetAppFocus(fields[(at + step + n) % n]);
}

// Runs the window until it is closed; false when the user cancelled with Esc.
bool runDialog(const std::shared_ptr<masks::OVDialog>& dlg, const std::vector<std::shared_ptr<XbpSLE>>& fields) {
    bool cancelled = false;
    Value mp1, mp2;
    XbpPtr target;
    for (;;) {
        const int nEvent = AppEvent(mp1, mp2, target);
        if (nEvent == xbeP_Close && target == dlg) break;
        if (nEvent == xbeP_ItemSelected) PostAppEvent(xbeP_Close, {}, {}, dlg);
        if (nEvent == xbeP_Keyboard) {
            const int key = mp1.isNum() ? static_cast<int>(mp1.n()) : 0;
            if (key == xbeK_F10 || key == xbeK_PGDN) PostAppEvent(xbeP_Close, {}, {}, dlg);
            if (key == xbeK_ESC) {
                cancelled = true;
                PostAppEvent(xbeP_Close, {}, {}, dlg);
            }
            if (key == xbeK_TAB || key == xbeK_DOWN || key == xbeK_SH_TAB || key == xbeK_UP) {
                moveFocus(fields, key == xbeK_TAB || key == xbeK_DOWN ? 1 : -1);
                continue;
            }
        }
        if (target) target->handleEvent(nEvent, mp1, mp2);
    }
    return !cancelled;
}

}  // namespace

Value BSEingabe(const Value& aBlatt, const Value& oDlg1, bool* cancelled) {
    PrivateFrame frame;  // row variables nobody declared end here
    auto& items = aBlatt.arr()->items;
    const int oldArea = rdd::workspace().currentArea();
    const XbpPtr focusBefore = focusPart();
    const double nV = desktopSize().w / 800.0;
    auto dlg = makeWindow(oDlg1, nV);
    const XbpPtr area = dlg->drawingArea();

    std::vector<EntryRow> rows(items.size());
    std::vector<std::shared_ptr<XbpSLE>> fields;
    Layout lay(nV);
    for (size_t i = 0; i < items.size(); ++i) {
        EntryRow& r = rows[i];
        for (size_t c = 0; c < kRowSize; ++c) r.v[c] = items[i].isArray() ? items[i].at(c + 1) : Value();
        lay.columnRule(i, r.text(kSeite));
        buildRow(r, area, lay);
        if (r.field) fields.push_back(r.field);
    }

    dlg->setModalState(XBP_DISP_APPMODAL);
    dlg->show();
    if (XbpPtr owner = partOf(oDlg1)) owner->invalidateRect();
    if (!rows.empty() && rows.front().field)
        SetAppFocus(rows.front().field);
    else
        SetAppFocus(dlg);

    const bool accepted = runDialog(dlg, fields);
    if (cancelled) *cancelled = !accepted;
    if (accepted) {
        for (EntryRow& r : rows) {
            if (!r.field) continue;
            (r.text(kNa) == "t" ? r.at(kText) : r.at(kFeld)) = r.field->getData();
        }
        for (size_t i = 0; i < rows.size(); ++i) {
            EntryRow& r = rows[i];
            if (r.at(kText).isChar()) r.at(kText) = Value(trimRight(r.at(kText).str()));
            if (r.at(kFeld).isChar()) r.at(kFeld) = Value(trimRight(r.at(kFeld).str()));
            items[i] = Value::array(std::vector<Value>(r.v.begin(), r.v.end()));
            vars::assign("aBlattZ", items[i]);
        }
    } else {
        items.clear();
    }

    dlg->setModalState(XBP_DISP_MODELESS);
    dlg->destroy();
    if (XbpPtr owner = partOf(oDlg1)) owner->invalidateRect();
    if (focusBefore && !focusBefore->isDestroyed()) SetAppFocus(focusBefore);
    rdd::workspace().select(oldArea);
    return aBlatt;
}

}  // namespace zev::sheets
