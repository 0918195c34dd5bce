#include "invoicing/grid.h"

#include "editctl/xbpgetcolumn.h"
#include "invoicing/common.h"
#include "invoicing/running_sums.h"
#include "platform/base/numbers.h"
#include "platform/macro/macro.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/block.h"
#include "platform/rt/functions.h"
#include "platform/rt/vars.h"
#include "platform/xbp/events.h"

namespace zev::invoicing {

using namespace zev::xbp;

namespace {

Value pair(int code, const Value& v) { return Value::array({Value(code), v}); }

// A block run with work area nA selected.
template <class F>
Value inAreaBlock(int nA, F fn) {
    return makeBlock([nA, fn](Args& a) {
        AreaBack back{selectArea(nA)};
        return fn(a);
    });
}

struct ColumnDef {
    const char* heading;
    const char* footer;
    const char* field;  // nullptr: the amount field named by b_g
    bool editable;
    bool tabStop;
};

int bufferLengthOf(const Value& v) {
    if (v.isChar()) return static_cast<int>(v.str().size());
    if (v.isNum()) return static_cast<int>(strDefault(v.n(), v.width(), v.dec()).size());
    return 10;
}

Value fieldLink(int nA, const std::string& fieldExpr, bool amount) {
    return makeBlock([nA, fieldExpr, amount](Args& a) {
        AreaBack back{selectArea(nA)};
        rdd::WorkArea& w = area(nA);
        const std::string name = amount ? varText("b_g") : fieldExpr;
        if (a.count() == 0 || a[0].isNil()) return field(w, name);
        const double before = amount ? lineAmount(w) : 0;
        Value out = WriteField(amount ? "(nA)->&b_g" : "(nA)->" + fieldExpr, a[0]);
        // A typed amount keeps its other-currency twin.
        if (amount && cents(lineAmount(w)) != cents(before) && w.rlock()) {
            setField(w, varText("b_gh"), Value(twinOf(lineAmount(w))));
            w.unlock();
        }
        return out;
    });
}

}  // namespace

Value columnPresentation(const std::string& heading, const std::string& footer) {
    return Value::array({pair(123, Value(heading)), pair(130, Value(footer)), pair(101, Value(1)),
                         pair(102, Value(0)), pair(103, Value(0)), pair(104, Value(8)), pair(115, Value(515)),
                         pair(114, Value(18)), pair(111, Value(2)), pair(112, Value(1)), pair(113, Value(2)),
                         pair(104, Value(-32))});
}

std::shared_ptr<masks::OVDialog> GuiStdDialog(const std::string& cTitle, const Value& oDlg1, double nV,
                                              const Value& nFontR, std::shared_ptr<Value> oBrowse) {
    auto dlg = XbpPart::make<masks::OVDialog>();
    dlg->init(obj(AppDesktop()), ownerOf(oDlg1), pointValue({10, scaled(30, nV)}),
              sizeValue({scaled(770, nV), scaled(500, nV)}), Value(), Value(false));
    dlg->icon = 1;
    dlg->taskList = true;
    dlg->title = Value(cTitle);
    dlg->setSlot(Slot::SetInputFocus, makeBlock([oBrowse](Args&) {
        if (XbpPtr b = partOf(*oBrowse)) SetAppFocus(b);
        return Value();
    }));
    dlg->create();
    dlg->drawingArea()->clipChildren = true;
    if (nFontR.isChar()) dlg->drawingArea()->setFontCompoundName(nFontR);
    dlg->drawingArea()->cargo = obj(dlg);
    return dlg;
}

XbpBrowsePtr GuiBrowseDB(const XbpPtr& oParent, double nV) {
    auto b = XbpPart::make<XbpBrowse>();
    b->init(obj(oParent), Value(), pointValue({5, scaled(5, nV)}), sizeValue({scaled(760, nV), scaled(420, nV)}),
            Value(), Value(false));
    const int nA = rdd::workspace().currentArea();
    auto cur = [nA]() -> rdd::WorkArea& { return area(nA); };
    b->skipBlock = inAreaBlock(nA, [](Args& a) { return Functions::call("DbSkipper", {a[0]}); });
    b->goTopBlock = inAreaBlock(nA, [cur](Args&) { cur().goTop(); return Value(); });
    b->goBottomBlock = inAreaBlock(nA, [cur](Args&) { cur().goBottom(); return Value(); });
    b->phyPosBlock = inAreaBlock(nA, [cur](Args&) { return Value(static_cast<double>(cur().recNo())); });
    b->posBlock = inAreaBlock(nA, [cur](Args&) { return Value(cur().position()); });
    b->goPosBlock = inAreaBlock(nA, [cur](Args& a) {
        cur().goPosition(a[0].isNum() ? a[0].n() : 0);
        return Value();
    });
    b->firstPosBlock = makeBlock([](Args&) { return Value(0); });
    b->lastPosBlock = makeBlock([](Args&) { return Value(100); });
    b->create();
    return b;
}

void AddColumns(const XbpBrowsePtr& oBrowse, bool quantity) {
    const int nA = rdd::workspace().currentArea();
    const std::string wg = varText("w_g");
    const std::string amountHead = "Betrag/" + wg;
    const std::string totalHead = "Gesamt/" + wg;
    std::vector<ColumnDef> defs = {{"Art-Nr.", "<F4/5/6>", "ZUGR_Z_ST", true, true},
                                   {"Leistungs-Bezeichnung", "<F4> zur Suche nach Zeichenketten", "BEZEICH", true, true},
                                   {amountHead.c_str(), amountHead.c_str(), nullptr, true, true}};
    if (quantity) {
        defs.push_back({"Stck", "Stck", "MENGE", true, true});
        defs.push_back({totalHead.c_str(), totalHead.c_str(), "GES_PREIS", false, false});
    }
    defs.push_back({"EL/FL", "1,2", "KENNZ", false, false});
    defs.push_back({"Rg/NRg", "_,1,2,3", "RN", false, false});
    defs.push_back({"Zeile", "Zeile", "ZEILE", true, false});
    for (const ColumnDef& d : defs) {
        auto col = editctl::XbpGetColumn::make();
        col->init(obj(oBrowse), Value(), Value(), Value(), columnPresentation(d.heading, d.footer));
        col->dataLink = fieldLink(nA, d.field ? d.field : "", d.field == nullptr);
        col->bufferLength = Value(bufferLengthOf(evalBlock(col->dataLink)));
        if (!d.editable) col->editable = Value(false);
        else if (d.field && std::string(d.field) == "ZEILE") col->editable = Value(true);
        if (!d.tabStop) col->tabStop = false;
        oBrowse->addColumn(col);
    }
}

Value WriteField(const std::string& cField, const Value& xValue) {
    rdd::WorkArea& a = rdd::workspace().current();
    const int nA = a.number();
    PrivateFrame frame;
    frame.declare("nA", Value(nA));
    if (!a.rlock()) return xValue;
    if (nA == kInvoiceCopy) R3TSummenVor(nA);
    macro::assign(cField, xValue);
    if (nA == kInvoiceCopy) R3TSummenNach(nA);
    a.unlock();
    return xValue;
}

Value CenterPos(const Value& aSize, const Value& aRefSize) {
    auto at = [](const Value& a, size_t i) { return a.isArray() && a.size() >= i ? a.at(i).n() : 0.0; };
    auto half = [](double d) { return Value(static_cast<double>(static_cast<long long>(d / 2))); };
    return Value::array({half(at(aRefSize, 1) - at(aSize, 1)), half(at(aRefSize, 2) - at(aSize, 2))});
}

}  // namespace zev::invoicing
