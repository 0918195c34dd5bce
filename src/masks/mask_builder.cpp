#include "masks/mask_builder.h"

#include <filesystem>
#include <set>

#include "masks/bitview.h"
#include "masks/data_links.h"
#include "masks/mask_table.h"
#include "masks/mbrowse.h"
#include "masks/mgetx.h"
#include "masks/mmle.h"
#include "masks/mpbutton.h"
#include "masks/mstatic.h"
#include "masks/value_util.h"
#include "platform/base/cp850.h"
#include "platform/gra/textures.h"
#include "platform/macro/macro.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/block.h"
#include "platform/rt/error.h"
#include "platform/rt/hooks.h"
#include "platform/rt/vars.h"
#include "platform/xbp/dialogs.h"
#include "platform/xbp/events.h"
#include "start/focus_hilite.h"

namespace zev::masks {

using namespace zev::literals;

namespace {

Value ppPair(int code, const Value& v) { return Value::array({Value(code), v}); }

Value numVal(double d) { return Value(d); }

// Colours negative values of a column in colour 3, the background unchanged.
Value negativeColourBlock() {
    return makeBlock([](Args& a) -> Value {
        if (a[0].isNum() && a[0].n() < 0) return Value::array({Value(3), Value()});
        return Value();
    });
}

template <class T>
std::shared_ptr<T> newPart() {
    return xbp::XbpPart::make<T>();
}

}  // namespace

MaskBuilder::MaskBuilder(DialogFF& mask, const MaskArgs& args)
    : m_(mask), a_(args),
      g_(xbp::desktopSize().w, xbp::desktopSize().h, args.nBz) {
    fieldPP_ = Value::array({ppPair(xbp::XBP_PP_FGCLR, Value(1)), ppPair(xbp::XBP_PP_BGCLR, Value(-47))});
    labelPP_ = Value::array({ppPair(xbp::XBP_PP_COMPOUNDNAME, Value(labelFontFor(xbp::desktopSize().w)))});
}

void MaskBuilder::run() {
    rdd::Workspace& ws = rdd::workspace();
    const int remembered = ws.currentArea();
    try {
        MaskTable table(a_.cFF, "sv");
        for (int recNo : buildOrder(table.rows(), a_.nAnf, a_.nEnd)) {
            table.goTo(recNo);
            build(readCurrentRow());
        }
    } catch (...) {
        putParentBitmap();  // a mask left half built still shows its background
        throw;
    }
    putParentBitmap();
    ws.selectArea(remembered);
    if (m_.hasMethod("notify") && remembered > 0) ws.area(remembered).notifier().add(m_.self());
}

void MaskBuilder::build(const MaskRow& r) {
    if (!rowFieldExists(r)) return;
    switch (r.code()) {
        case RowCode::Area: area(r); break;
        case RowCode::Browse: browse(r); break;
        case RowCode::Column:
        case RowCode::EditColumn: column(r); break;
        case RowCode::GroupBox: groupBox(r); break;
        case RowCode::Text: text(r); break;
        case RowCode::Button: button(r); break;
        case RowCode::Memo: memo(r); break;
        case RowCode::Get: get(r); break;
        case RowCode::LeaveMacro: leaveMacro(r); break;
        case RowCode::EditSwitch: editSwitch(r); break;
        case RowCode::Other: break;
    }
}

// ---- helpers -----------------------------------------------------------------------------

// An entry field or memo row must name a field of its table ("&" names are resolved later);
// a typo would build a dead field, so the row is skipped and the mask's author told once.
bool MaskBuilder::rowFieldExists(const MaskRow& r) const {
    if (r.code() != RowCode::Get && r.code() != RowCode::Memo) return true;
    if (r.fieldName.starts_with("&")) return true;
    const int nA = static_cast<int>(a_.nA);
    if (nA < 1 || nA > rdd::Workspace::kAreas || !rdd::workspace().area(nA).used()) return true;
    if (fieldPos(r.fieldName) > 0) return true;
    static std::set<std::string> told;
    std::error_code ec;
    const std::string pos = std::to_string(static_cast<long long>(r.fieldPos));
    const std::string key = (std::filesystem::current_path(ec) / a_.cFF).string() + "#" + pos;
    if (told.insert(key).second)
        xbp::MsgBox("Maske " + a_.cFF + ", Zeile " + pos + ": Feld " + r.fieldName +
                    " gibt es nicht in " + lower(rdd::workspace().area(nA).alias()) + ".");
    return false;
}

Value MaskBuilder::currentArea() const {
    // A mask used without a mask class has no parent in BEArea: the parent is the area then.
    return m_.BENr > 0 ? m_.BEArea.at(static_cast<size_t>(m_.BENr)) : a_.oParent;
}

void MaskBuilder::baseFromCurrentArea() {
    xbp::XbpPtr area = xbp::partOf(currentArea());
    g_.baseFromArea(area ? area->currentSize().h : 0);
}

int MaskBuilder::fieldPos(const std::string& name) const { return fieldPosOf(name, a_.nA); }

Value MaskBuilder::pos(double x, double y) const { return Value::array({numVal(x), numVal(y)}); }
Value MaskBuilder::size(double w, double h) const { return Value::array({numVal(w), numVal(h)}); }

xbp::XbpPtr MaskBuilder::targetOf(const std::string& fieldName, const MaskRow& r) const {
    xbp::XbpPtr parent = xbp::partOf(a_.oParent);
    xbp::XbpPtr target = parent ? parent->childFromName(Value(fieldPos(fieldName))) : nullptr;
    if (!target)
        throwError(EG_NOVAR, 2, "Kein Eingabefeld für die Maskenzeile"_cp, "DialogFF",
                   {Value(r.fieldType), Value(fieldName)});
    return target;
}

// ---- rows --------------------------------------------------------------------------------

void MaskBuilder::area(const MaskRow& r) {
    if (m_.BENr <= 1) styleParent(r);  // no area yet
    const Rect rc = g_.scale().rect(r.spaT, r.zeiT, r.brT, r.hoT);
    auto st = newPart<MStatic>();
    st->Init(a_.oParent, a_.oOwner, pos(rc.x, rc.y), size(rc.w, rc.h), labelPP_, Value(),
             Value(xbp::XBPSTATIC_TYPE_FGNDRECT), Value());
    push(m_.BEArea, Value(ObjectPtr(st)));
    m_.BENr = static_cast<int>(count(m_.BEArea));
    st->CREATE();
    if (areaShowsImage(r.text) && textArg(m_.Fancy) != "0") areaImage(st, r);
}

void MaskBuilder::styleParent(const MaskRow& r) {
    xbp::XbpPtr parent = xbp::partOf(a_.oParent);
    if (!parent) return;
    const AreaStyle st = areaStyle(r.zahlForm, textArg(vars::get("cFarbeBG")));
    parent->setColorFG(Value(st.foreground));
    if (st.bitmap) {
        // A large picture takes a while to paint: it is painted while the rows are built.
        gra::paintBitmapResourceAhead(*st.bitmap);
        parentBitmap_ = *st.bitmap;
    } else {
        parent->setColorBG(Value(st.background));
    }
}

void MaskBuilder::putParentBitmap() {
    xbp::XbpPtr parent = xbp::partOf(a_.oParent);
    if (!parent || !parentBitmap_) return;
    if (parent->hasMember("bitmap")) parent->set("bitmap", Value(parentBitmap_));
    parent->configure();
}

void MaskBuilder::areaImage(const xbp::XbpPtr& area, const MaskRow& r) {
    auto view = newPart<BitView>();
    view->init(Value(ObjectPtr(area)));
    view->create();
    area->cargo = Value(ObjectPtr(view));
    view->load(Value(rtrim(textArg(m_.Fancy)) + r.text));
    std::weak_ptr<xbp::XbpPart> weak = area;
    area->setSlot(xbp::Slot::Paint, makeBlock([weak](Args&) {
                      auto a = weak.lock();
                      if (!a) return Value();
                      if (auto v = std::dynamic_pointer_cast<BitView>(a->cargo.isObject() ? a->cargo.obj() : nullptr))
                          v->display(Value::array({Value(0), Value(0), Value(a->currentSize().w),
                                                   Value(a->currentSize().h)}));
                      return Value();
                  }));
}

void MaskBuilder::browse(const MaskRow& r) {
    const Rect rc = g_.scale().rect(r.spaT, r.zeiT, r.brT, r.hoT);
    auto b = newPart<MBrowse>();
    b->INIT(currentArea(), a_.oOwner, pos(rc.x, rc.y), size(rc.w, rc.h), a_.aPP, Value(), Value(a_.nA));
    push(m_.BrowseFeld, Value(ObjectPtr(b)));
    ++m_.BFNr;
    b->setCaption(r.text);
    b->hScroll = true;
    b->CREATE();
}

void MaskBuilder::column(const MaskRow& r) {
    auto b = std::dynamic_pointer_cast<MBrowse>(xbp::partOf(m_.BrowseFeld.at(static_cast<size_t>(m_.BFNr))));
    const std::string name = resolveFieldName(r.fieldName);
    if (!b)
        throwError(EG_NOVAR, 3, "Spaltenzeile ohne Browse-Zeile", "DialogFF", {Value(r.fieldName)});
    // The column width is a width in design pixels like every other: it grows with the
    // desktop, as the fonts of the areas do.
    const Value self{ObjectPtr(b)}, y{fieldPos(name)}, width{g_.scale().s(r.fieldLen)}, title{r.text}, nA{a_.nA};
    if (r.code() == RowCode::Column)
        b->addColumns(self, Value(), y, width, title, nA);
    else
        b->addGetColumns(self, Value(), y, width, title, nA);
    if (r.fieldDec > 0) {
        if (xbp::XbpColumnPtr col = b->getColumn(static_cast<int>(r.fieldDec)))
            col->colorBlock = negativeColourBlock();
        b->show();
    } else if (r.fieldDec < 0) {
        b->show();
    }
}

void MaskBuilder::groupBox(const MaskRow& r) {
    const Rect rc = g_.scale().rect(r.spaT, r.zeiT, r.brT, r.hoT);
    auto st = newPart<MStatic>();
    st->Init(currentArea(), a_.oOwner, pos(rc.x, rc.y), size(rc.w, rc.h), a_.aPP, Value(),
             Value(xbp::XBPSTATIC_TYPE_GROUPBOX), Value(r.text));
    push(m_.GruppenBox, Value(ObjectPtr(st)));
    ++m_.GBNr;
    if (g_.nV() <= 1) st->setFontCompoundName(Value("6.Arial"));
    st->CREATE();
}

void MaskBuilder::text(const MaskRow& r) {
    const double y = g_.rowY(r.zeiT, Track::Label);
    const Scale& s = g_.scale();
    auto st = newPart<MStatic>();
    st->Init(currentArea(), a_.oOwner, pos(s.s(r.spaT), y), size(s.s(r.brT), s.s(r.hoT)), labelPP_,
             Value(), Value(xbp::XBPSTATIC_TYPE_TEXT), Value(r.text));
    push(m_.TextZeile, Value(ObjectPtr(st)));
    ++m_.TZNr;
    if (g_.nV() <= 1) st->setFontCompoundName(Value("8.Arial"));
    st->CREATE();
}

void MaskBuilder::button(const MaskRow& r) {
    baseFromCurrentArea();
    const double y = g_.rowY(r.zeiT, Track::Label);
    const Scale& s = g_.scale();
    const VarCell data = vars::find("aData1");
    auto b = newPart<MPButton>();
    b->INIT(currentArea(), a_.oOwner, pos(s.s(r.spaT), y), size(s.s(r.brT), s.s(r.hoT)), Value(),
            Value(), Value(r.text), Value(r.fieldName), data ? Value::ref(data) : Value(),
            vars::get("nFontR"), Value(a_.nA));
    push(m_.DruckKnopf, Value(ObjectPtr(b)));
    ++m_.DKNr;
    b->CREATE();
}

void MaskBuilder::memo(const MaskRow& r) {
    baseFromCurrentArea();
    const double fy = g_.rowY(r.zeiF, Track::Field);
    const double ly = g_.rowY(r.zeiT, Track::Label);
    const Scale& s = g_.scale();
    const int y = fieldPos(r.fieldName);
    auto m = newPart<MMle>();
    m->INIT(currentArea(), a_.oOwner, pos(s.s(r.spaF), fy), size(s.s(r.brF), s.s(r.hoF)), fieldPP_,
            Value(), Value(y), Value(r.fieldLen), Value(r.tabStop), Value(r.text),
            pos(s.s(r.spaT), ly), size(s.s(r.brT), s.s(r.hoT)), labelPP_, Value(a_.nA));
    push(m_.MultiZeile, Value(ObjectPtr(m)));
    ++m_.MZNr;
    m->CREATE();
    m->setData();
    m->setName(Value(y));
    m_.addEditControl(Value(ObjectPtr(m)));
}

void MaskBuilder::get(const MaskRow& r) {
    baseFromCurrentArea();
    const double fy = g_.rowY(r.zeiF, Track::Field);
    const double ly = g_.rowY(r.zeiT, Track::Label);
    const Scale& s = g_.scale();
    const int y = fieldPos(resolveFieldName(r.fieldName));
    auto g = newPart<MGetX>();
    g->INIT(currentArea(), a_.oOwner, pos(s.s(r.spaF), fy), size(s.s(r.brF), s.s(r.hoF)), fieldPP_,
            Value(), Value(y), Value(r.fieldLen), Value(r.tabStop), Value(r.zahlForm), Value(r.text),
            pos(s.s(r.spaT), ly), size(s.s(r.brT), s.s(r.hoT)), labelPP_, Value(a_.nA));
    push(m_.SingleZeile, Value(ObjectPtr(g)));
    ++m_.SZNr;
    g->CREATE();
    g->SetData();
    g->setName(Value(y));
    m_.addEditControl(Value(ObjectPtr(g)));
}

void MaskBuilder::leaveMacro(const MaskRow& r) {
    xbp::XbpPtr target = targetOf(r.fieldName, r);
    target->cargo = Value(r.text);
    std::weak_ptr<xbp::XbpPart> weak = target;
    target->setSlot(xbp::Slot::KillInputFocus, makeBlock([weak](Args&) {
        xbp::XbpPtr c = weak.lock();
        if (!c) return Value();
        DeHiliteSle(Value(ObjectPtr(c)));
        if (!truthy(c->get("changed"))) return Value();
        xbp::XbpPtr holder = c->parent() ? c->parent()->parent() : nullptr;
        const Value dialog = holder ? holder->cargo : Value();
        sendTo(dialog, "writeData");
        {
            const int area = tableHooks().currentArea();
            struct Reselect {
                int area;
                ~Reselect() { tableHooks().selectArea(area); }
            } reselect{area};
            PrivateFrame frame;
            macro::eval(textArg(c->cargo));
        }
        sendTo(dialog, "readData");
        return Value();
    }));
}

void MaskBuilder::editSwitch(const MaskRow& r) {
    xbp::XbpPtr target = targetOf(resolveFieldName(r.fieldName), r);
    target->set("editable", Value(r.tabStop));
}

}  // namespace zev::masks
