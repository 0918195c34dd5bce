#include "masks/mwin.h"

#include <cmath>

#include "masks/mask_geometry.h"
#include "masks/mask_row.h"
#include "masks/mask_table.h"
#include "masks/mgetx.h"
#include "masks/mmle.h"
#include "masks/mpbutton.h"
#include "masks/mstatic.h"
#include "masks/data_links.h"
#include "masks/value_util.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/block.h"
#include "platform/rt/functions.h"
#include "platform/rt/vars.h"
#include "platform/xbp/events.h"
#include "start/table_routines.h"

namespace zev::masks {

namespace {

constexpr int kCaseArea = 1;

Value point(double x, double y) { return Value::array({Value(x), Value(y)}); }
Value rectPos(const Rect& r) { return point(r.x, r.y); }
Value rectSize(const Rect& r) { return point(r.w, r.h); }
Value obj(const ObjectPtr& o) { return Value(o); }

// "oXbp" followed by the digits of the button number.
std::string buttonVariable(double fieldDec) {
    return "oXbp" + std::to_string(static_cast<long>(std::trunc(std::fabs(fieldDec))));
}

// What the OK button of a window without mask rows does.
Value okWriteBack(const Value& aEditControls) {
    return makeBlock([aEditControls](Args&) {
        Satzsp();
        Functions::call("Gather", {aEditControls.deref()});
        rdd::WorkArea& wa = rdd::workspace().current();
        wa.unlockRecord(wa.recNo());
        xbp::PostAppEvent(xbp::xbeP_Close);
        return Value();
    });
}

}  // namespace

void MWin::INIT(const Value& oDlg1, const Value& oDlg2, const Value& aPos, const Value& ASize,
                const Value& aPP, const Value&, const Value& cDatei, const Value& nStart,
                const Value& nEnd, const Value& cTitle, const Value& aEditControls) {
    const int remembered = rdd::workspace().currentArea();
    PrivateFrame frame;  // the constructor's own names live only while it runs
    OVDialog::init(oDlg1, oDlg2, aPos, ASize);
    title = cTitle;
    taskList = true;
    minButton = false;
    maxButton = false;
    createWindow(oDlg1, oDlg2, aPos, ASize, Value(), Value(false));
    vars::assign("oCB", obj(drawingArea()));
    if (!cDatei.empty())
        buildRows(numArg(nStart), numArg(nEnd), aPP, aEditControls);
    else
        buildOkButton(ASize, aEditControls);
    rdd::workspace().selectArea(remembered);
}

void MWin::buildRows(double nStart, double nEnd, const Value& aPP, const Value& aEditControls) {
    const Value oCB = obj(drawingArea());
    const MWinGeometry g(xbp::desktopSize().w, currentSize().h);
    const Value fieldPP = Value::array({Value::array({Value(xbp::XBP_PP_BGCLR), Value(-47.0)})});
    MaskTable table("s_best", "sb");
    int i = 0;
    for (int recNo : buildOrderInclusive(table.rows(), nStart, nEnd)) {
        table.goTo(recNo);
        const MaskRow r = readCurrentRow();
        vars::assign("i", Value(++i));
        if (r.fieldType == "S" || r.fieldType == "P") {
            const Rect rc = g.element(r.spaT, r.zeiT, r.brT, r.hoT);
            vars::assign("aPosT", rectPos(rc));
            vars::assign("aSizeT", rectSize(rc));
            if (r.fieldType == "S") {
                auto box = xbp::XbpPart::make<MStatic>();
                box->Init(oCB, Value(), rectPos(rc), rectSize(rc), aPP, Value(),
                          Value(xbp::XBPSTATIC_TYPE_GROUPBOX), Value(r.text));
                if (g.scale().nV() <= 1) box->setFontCompoundName(Value("6.Arial"));
                box->CREATE();
            } else {
                auto b = xbp::XbpPart::make<MPButton>();
                b->INIT(oCB, Value(), rectPos(rc), rectSize(rc), Value(), Value(), Value(r.text),
                        Value(r.fieldName), aEditControls, Value(), Value());
                const std::string var = buttonVariable(r.fieldDec);
                vars::assign("cDummy", Value(var));
                vars::assign(var, obj(b));
                b->CREATE();
            }
            continue;
        }
        const Rect label = g.rowRect(r.spaT, r.zeiT, r.brT, r.hoT);
        const Rect field = g.rowRect(r.spaF, r.zeiF, r.brF, r.hoF);
        for (auto [name, v] : {std::pair{"aPosT", rectPos(label)}, {"aSizeT", rectSize(label)},
                               {"aPosF", rectPos(field)}, {"aSizeF", rectSize(field)}})
            vars::assign(name, v);
        const bool memo = r.fieldType == "M";
        const std::string name = memo ? r.fieldName : resolveFieldName(r.fieldName);
        vars::assign("cFeld", Value(name));
        const int y = fieldPosOf(name, kCaseArea);
        xbp::XbpPtr control;
        if (memo) {
            auto m = xbp::XbpPart::make<MMle>();
            vars::assign("oXbpN", obj(m));
            m->INIT(oCB, Value(), rectPos(field), rectSize(field), fieldPP, Value(), Value(y),
                    Value(r.fieldLen), Value(r.tabStop), Value(r.text), rectPos(label),
                    rectSize(label), Value(), Value(kCaseArea));
            m->CREATE();
            m->setData();
            control = m;
        } else {
            auto e = xbp::XbpPart::make<MGetX>();
            e->INIT(oCB, Value(), rectPos(field), rectSize(field), fieldPP, Value(), Value(y),
                    Value(r.fieldLen), Value(r.tabStop), Value(r.zahlForm), Value(r.text),
                    rectPos(label), rectSize(label), Value(), Value(kCaseArea));
            e->CREATE();
            e->SetData();
            control = e;
        }
        control->setName(Value(y));
        push(aEditControls, obj(control));
    }
}

void MWin::buildOkButton(const Value& ASize, const Value& aEditControls) {
    auto ok = xbp::XbpPart::make<xbp::XbpPushButton>();
    ok->init(obj(drawingArea()), Value(), point(numArg(ASize.at(1)) / 2 - 36, 20), point(72, 24));
    ok->setCaption(Value("OK"));
    ok->tabStop = true;
    ok->group = xbp::XBP_WITHIN_GROUP;
    ok->setSlot(xbp::Slot::Activate, okWriteBack(aEditControls));
    vars::assign("oXbpBok", obj(ok));
    ok->create();
}

void MWin::CREATE(const Value& oDlg1, const Value& oDlg2, const Value& aPos, const Value& ASize,
                  const Value& aPP, const Value& lVisible) {
    xbp::XbpDialog::configure(oDlg1, oDlg2, aPos, ASize, aPP);
    bindToCurrentArea();
    if (!(lVisible.isLogical() && !lVisible.l())) show();
}

const ClassDesc& MWin::desc() {
    static const ClassDesc d = [] {
        ClassDesc c("MWin", {&OVDialog::desc()});
        auto W = [](Object& o) -> MWin& { return static_cast<MWin&>(o); };
        c.method("INIT", [W](Object& o, Args& a) {
            W(o).INIT(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10]);
            return Value(o.self());
        });
        c.method("CREATE", [W](Object& o, Args& a) {
            W(o).CREATE(a[0], a[1], a[2], a[3], a[4], a[5]);
            return Value(o.self());
        });
        return c;
    }();
    return d;
}

void registerMWin() {
    registerClass("MWin", [](Args& a) {
        // aEditControls comes by reference; one that holds no array yet receives a new one.
        Value list = a.count() > 10 ? a[10] : Value();
        if (!list.isArray()) {
            list = Value::array();
            if (a.count() > 10) a.set(10, list);
        }
        auto w = xbp::XbpPart::make<MWin>();
        w->INIT(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], list);
        return ObjectPtr(w);
    });
}

}  // namespace zev::masks
