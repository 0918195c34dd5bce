#include "masks/mbrowse.h"

#include "editctl/xbpgetcolumn.h"
#include "masks/data_links.h"
#include "masks/value_util.h"
#include "platform/rdd/notifier.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/block.h"
#include "platform/rt/functions.h"
#include "platform/rt/hooks.h"

namespace zev::masks {

namespace {

Value pair(int code, const Value& v) { return Value::array({Value(code), v}); }

// A block that runs `fn` with work area nA selected.
template <class F>
Value inAreaBlock(int nA, F fn) {
    return makeBlock([nA, fn](Args& a) { return inArea(nA, [&] { return fn(a); }); });
}

rdd::WorkArea& cur() { return rdd::workspace().current(); }

Value addColumnOf(const xbp::XbpColumnPtr& col, const Value& oParent, const Value& y,
                  const Value& nBreite, const Value& cTitel, const Value& nA) {
    auto browse = std::dynamic_pointer_cast<xbp::XbpBrowse>(xbp::partOf(oParent));
    if (!browse) return oParent;
    col->init(oParent, Value(), Value(), Value(), columnPresParams(textArg(cTitel), nBreite));
    col->dataLink = fieldLink(intArg(y), intArg(nA));
    browse->addColumn(col);
    return oParent;
}

}  // namespace

Value columnPresParams(const std::string& title, const Value& width) {
    return Value::array({pair(123, Value(title)), pair(101, Value(1)), pair(102, Value(0)),
                         pair(103, Value(0)), pair(104, Value(8)), pair(115, Value(515)),
                         pair(114, Value(18)), pair(116, width), pair(111, Value(2)),
                         pair(112, Value(1)), pair(113, Value(2)), pair(104, Value(-32.0))});
}

void MBrowse::INIT(const Value& oBrowseArea, const Value& oOwner, const Value& aPos,
                   const Value& aSize, const Value& aPP, const Value& lVisible, const Value& nA) {
    XbpBrowse::init(oBrowseArea, oOwner, aPos, aSize, aPP, lVisible);
    const int area = intArg(nA);
    skipBlock = inAreaBlock(area, [](Args& a) { return Functions::call("DbSkipper", {a[0]}); });
    goTopBlock = inAreaBlock(area, [](Args&) {
        cur().goTop();
        return Value();
    });
    goBottomBlock = inAreaBlock(area, [](Args&) {
        cur().goBottom();
        return Value();
    });
    phyPosBlock = inAreaBlock(area, [](Args&) { return Value(static_cast<double>(cur().recNo())); });
    posBlock = inAreaBlock(area, [](Args&) { return Value(cur().position()); });
    goPosBlock = inAreaBlock(area, [](Args& a) {
        cur().goPosition(numArg(a[0]));
        return Value();
    });
    lastPosBlock = makeBlock([](Args&) { return Value(100); });
    firstPosBlock = makeBlock([](Args&) { return Value(0); });
    cursorMode = xbp::XBPBRW_CURSOR_ROW;
}

void MBrowse::CREATE(const Value& oParent, const Value& oOwner, const Value& aPos,
                     const Value& aSize, const Value& aPP, const Value& lVisible) {
    XbpBrowse::create(oParent, oOwner, aPos, aSize, aPP, lVisible);
}

Value MBrowse::addColumns(const Value& oParent, const Value&, const Value& y, const Value& nBreite,
                          const Value& cTitel, const Value& nA) {
    return addColumnOf(std::make_shared<xbp::XbpColumn>(), oParent, y, nBreite, cTitel, nA);
}

Value MBrowse::addGetColumns(const Value& oParent, const Value&, const Value& y,
                             const Value& nBreite, const Value& cTitel, const Value& nA) {
    auto col = std::make_shared<editctl::XbpGetColumn>();
    col->workArea = Value(intArg(nA));
    Value r = addColumnOf(col, oParent, y, nBreite, cTitel, nA);
    cursorMode = xbp::XBPBRW_CURSOR_CELL;
    return r;
}

void MBrowse::notify(int nEvent, const Value& mp1, const Value&) {
    if (nEvent == rdd::kDbNotification && intArg(mp1) == rdd::kNotifyMoved) forceStable();
}

const ClassDesc& MBrowse::desc() {
    static const ClassDesc d = [] {
        ClassDesc c("MBrowse", {&XbpBrowse::desc()});
        auto B = [](Object& o) -> MBrowse& { return static_cast<MBrowse&>(o); };
        c.method("INIT", [B](Object& o, Args& a) {
            B(o).INIT(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
            return Value(o.self());
        });
        c.method("CREATE", [B](Object& o, Args& a) {
            B(o).CREATE(a[0], a[1], a[2], a[3], a[4], a[5]);
            return Value(o.self());
        });
        c.method("configure", [B](Object& o, Args& a) {
            B(o).configure(a[0], a[1], a[2], a[3], a[4], a[5]);
            return Value(o.self());
        });
        c.method("addColumns", [B](Object& o, Args& a) {
            return B(o).addColumns(a[0], a[1], a[2], a[3], a[4], a[5]);
        });
        c.method("addGetColumns", [B](Object& o, Args& a) {
            return B(o).addGetColumns(a[0], a[1], a[2], a[3], a[4], a[5]);
        });
        c.method("notify", [B](Object& o, Args& a) {
            B(o).notify(intArg(a[0]), a[1], a[2]);
            return Value();
        });
        return c;
    }();
    return d;
}

}  // namespace zev::masks
