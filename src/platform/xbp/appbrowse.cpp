#include "platform/xbp/appbrowse.h"

#include <QFontMetrics>
#include <QScrollArea>

#include <algorithm>

#include "platform/base/cp850.h"
#include "platform/base/dates.h"
#include "platform/base/numbers.h"
#include "platform/base/picture.h"
#include "platform/rdd/notifier.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/block.h"
#include "platform/rt/functions.h"
#include "platform/xbp/dialogs.h"
#include "platform/xbp/events.h"
#include "platform/xbp/keys.h"
#include "platform/xbp/xbpbuttons.h"
#include "platform/xbp/xbpsle.h"
#include "platform/xbp/xbpstatic.h"

namespace zev::xbp {

using namespace zev::literals;

namespace {

rdd::WorkArea& areaOf(int n) { return rdd::workspace().area(n); }
Value obj(const XbpPtr& p) { return Value(ObjectPtr(p)); }
int intArg(const Value& v, int d) { return v.isNum() ? static_cast<int>(v.n()) : d; }
std::string upperText(const Value& v) { return v.isChar() ? upper(v.str()) : std::string(); }

// A field value as the form shows it.
std::string fieldText(const Value& v, const rdd::DbfField& f) {
    switch (f.type) {
    case 'N': case 'F': return strN(v.n(), f.len, f.dec);
    case 'D': return dtoc(v.d());
    case 'L': return v.l() ? "T" : "F";
    default: return v.isChar() ? v.str() : std::string();
    }
}

// The text of an entry back into a value of the field's type.
Value fieldValue(const std::string& text, const rdd::DbfField& f) {
    switch (f.type) {
    case 'N': case 'F': {
        // A decimal comma (the German habit) counts as the point.
        std::string t = text;
        if (t.find('.') == std::string::npos) std::replace(t.begin(), t.end(), ',', '.');
        return Value::num(val(t), f.len, f.dec);
    }
    case 'D': return Value::date(ctod(text));
    case 'L': {
        char c = text.empty() ? 'F' : upper850(text.find_first_not_of(' ') == std::string::npos
                                                    ? 'F'
                                                    : text[text.find_first_not_of(' ')]);
        return Value(c == 'T' || c == 'J' || c == 'Y');
    }
    default: return Value(text);
    }
}

}  // namespace

// ---- AppBrowse ---------------------------------------------------------------------------------

void AppBrowse::setup(const XbpPtr& parent, const std::string& align, int widthPercent, int heightPercent,
                      const Value& presParam) {
    area_ = rdd::workspace().currentArea();
    align_ = align.empty() ? "TOP" : upper(align);
    widthPct_ = std::clamp(widthPercent, 1, 100);
    heightPct_ = std::clamp(heightPercent, 1, 100);
    XbpSize ps = parent ? parent->currentSize() : desktopSize();
    XbpSize s{ps.w * widthPct_ / 100, ps.h * heightPct_ / 100};
    XbpPoint p{(ps.w - s.w) / 2, (ps.h - s.h) / 2};
    if (align_ == "TOP") p.y = ps.h - s.h;
    else if (align_ == "BOTTOM") p.y = 0;
    else if (align_ == "LEFT") p.x = 0;
    else if (align_ == "RIGHT") p.x = ps.w - s.w;
    cursorMode = XBPBRW_CURSOR_ROW;
    init(parent ? obj(parent) : Value(), {}, pointValue(p), sizeValue(s), presParam, Value(false));
    installBlocks();
}

int AppBrowse::skipRecords(int n) {
    rdd::WorkArea& a = areaOf(area_);
    if (!a.used() || a.lastRec() == 0) return 0;
    if (n == 0) {
        a.skip(0);
        return 0;
    }
    int moved = 0;
    if (n > 0) {
        while (moved < n) {
            a.skip(1);
            if (a.eof()) {
                a.skip(-1);
                break;
            }
            ++moved;
        }
    } else {
        while (moved > n) {
            a.skip(-1);
            if (a.bof()) break;
            --moved;
        }
    }
    return moved;
}

void AppBrowse::installBlocks() {
    std::weak_ptr<Object> weak = weak_from_this();
    // Our own moves are not "moves made by code" to be followed.
    auto guarded = [weak](auto fn) {
        return makeBlock([weak, fn](Args& a) -> Value {
            auto self = std::static_pointer_cast<AppBrowse>(weak.lock());
            if (!self) return Value();
            bool was = self->moving_;
            self->moving_ = true;
            struct Back {
                AppBrowse& b;
                bool was;
                ~Back() { b.moving_ = was; }
            } back{*self, was};
            return fn(*self, a);
        });
    };
    skipBlock = guarded([](AppBrowse& b, Args& a) { return Value(b.skipRecords(intArg(a[0], 1))); });
    goTopBlock = guarded([](AppBrowse& b, Args&) {
        areaOf(b.area_).goTop();
        return Value();
    });
    goBottomBlock = guarded([](AppBrowse& b, Args&) {
        areaOf(b.area_).goBottom();
        return Value();
    });
    phyPosBlock = guarded([](AppBrowse& b, Args&) { return Value(static_cast<int>(areaOf(b.area_).recNo())); });
    posBlock = guarded([](AppBrowse& b, Args&) { return Value(areaOf(b.area_).position()); });
    goPosBlock = guarded([](AppBrowse& b, Args& a) {
        areaOf(b.area_).goPosition(a[0].isNum() ? a[0].n() : 0.0);
        return Value();
    });
    firstPosBlock = makeBlock([](Args&) { return Value(0); });
    lastPosBlock = makeBlock([](Args&) { return Value(100); });
}

void AppBrowse::fieldDef(const std::string& field, const Value& readBlock, bool flag, int width, const Value& pp) {
    defs_.push_back({field, readBlock, flag, width, pp});
    if (shown_) addDefColumn(defs_.back());
}

namespace {

// The widest text a field of fixed form can show: a date in the current date format, a
// number with all its digits. Character fields show what their column width allows.
std::string widestFieldText(const rdd::DbfField& f) {
    switch (f.type) {
        case 'D': return transformD(makeDate(2000, 12, 28), "");
        case 'N':
        case 'F': return std::string(f.len, '8');
        case 'L': return "T";
        default: return {};
    }
}

}  // namespace

void AppBrowse::addDefColumn(const FieldDef& d) {
    rdd::WorkArea& a = areaOf(area_);
    int pos = a.used() ? a.fieldPos(d.field) : 0;
    Value block = d.block;
    if (!block.isBlock()) {
        int area = area_;
        block = makeBlock([area, pos](Args&) { return pos > 0 ? areaOf(area).fieldGet(pos) : Value(); });
    } else {
        // The read block sees its own work area selected.
        int area = area_;
        Value inner = block;
        block = makeBlock([area, inner](Args&) { return inArea(area, [&] { return evalBlock(inner); }); });
    }
    int chars = d.width > 0 ? d.width : (pos > 0 ? a.field(pos)->len : 10);
    QFontMetrics fm(qfont());
    int px = chars * fm.averageCharWidth() + 10;
    std::string heading = d.field;
    int color = 0;
    if (d.pp.isArray())
        for (size_t i = 1; i <= d.pp.size(); ++i) {
            Value pair = d.pp.at(i);
            if (!pair.isArray() || pair.size() < 2) continue;
            int code = intArg(pair.at(1), 0);
            if (code == XBP_PP_FIELDDEF_HEADING && pair.at(2).isChar()) heading = pair.at(2).str();
            if (code == XBP_PP_FGCLR) color = intArg(pair.at(2), 0);
        }
    // A column is never narrower than its heading nor than the widest text its field shows.
    auto textWidth = [&fm](const std::string& text) {
        return fm.horizontalAdvance(QString::fromStdU16String(toUtf16(text))) + 10;
    };
    px = std::max({px, textWidth(heading), pos > 0 ? textWidth(widestFieldText(*a.field(pos))) : 0});
    XbpColumnPtr c = addColumn(block, px, heading);
    if (color != 0) c->setColorFG(Value(color));
}

void AppBrowse::display() {
    if (!isCreated()) create();
    if (!shown_) {
        shown_ = true;
        rdd::WorkArea& a = areaOf(area_);
        if (defs_.empty() && a.used())
            for (int i = 1; i <= a.fieldCount(); ++i) defs_.push_back({a.fieldName(i), Value(), false, 0, Value()});
        for (const auto& d : defs_) addDefColumn(d);
        a.notifier().add(self());
    }
    show();
    refreshAll();
}

void AppBrowse::notify(int nEvent, int code) {
    if (nEvent != rdd::kDbNotification || code == rdd::kNotifyBeforeMove || moving_ || isDestroyed()) return;
    refreshAll();
}

void AppBrowse::destroy() {
    if (shown_) areaOf(area_).notifier().remove(self());
    XbpBrowse::destroy();
}

const ClassDesc& AppBrowse::desc() {
    static const ClassDesc d = [] {
        ClassDesc c("AppBrowse", {&XbpBrowse::desc()});
        auto B = [](Object& o) -> AppBrowse& { return static_cast<AppBrowse&>(o); };
        c.method("fieldDef", [B](Object& o, Args& a) {
            B(o).fieldDef(a[0].isChar() ? a[0].str() : std::string(), a[1], a[2].isLogical() && a[2].l(),
                          intArg(a[3], 0), a[4]);
            return Value(o.self());
        });
        c.method("display", [B](Object& o, Args&) {
            B(o).display();
            return Value(o.self());
        });
        c.method("notify", [B](Object& o, Args& a) {
            B(o).notify(intArg(a[0], 0), intArg(a[1], 0));
            return Value(o.self());
        });
        return c;
    }();
    return d;
}

// ---- AppEdit -----------------------------------------------------------------------------------

QWidget* AppEdit::makeWidget(QWidget* parentWidget) {
    auto* sa = new QScrollArea(parentWidget);
    sa->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget;
    sa->setWidget(inner);
    sa->setWidgetResizable(false);
    return sa;
}

QWidget* AppEdit::clientWidget() const {
    auto* sa = qobject_cast<QScrollArea*>(widget());
    return sa ? sa->widget() : widget();
}

void AppEdit::afterCreate() {
    area_ = rdd::workspace().currentArea();
    rdd::WorkArea& a = areaOf(area_);
    const int rowH = 26, labelW = 110, pad = 8;
    int n = a.used() ? a.fieldCount() : 0;
    XbpSize size = currentSize();
    int innerH = std::max(size.h - 4, (n + 1) * rowH + 2 * pad + 30);
    int fieldW = std::max(80, size.w - labelW - 3 * pad - 20);
    clientWidget()->resize(size.w - 20, innerH);
    QFontMetrics fm(qfont());
    for (int i = 1; i <= n; ++i) {
        const rdd::DbfField* f = a.field(i);
        int y = innerH - pad - i * rowH;
        auto label = XbpPart::make<XbpStatic>();
        label->options = XBPSTATIC_TEXT_VCENTER;
        label->init(obj(selfPart()), {}, pointValue({pad, y}), sizeValue({labelW, rowH - 4}));
        label->setCaption(Value(f->name));
        label->create();
        XbpPtr field;
        if (f->type == 'M') {
            auto m = XbpPart::make<XbpMLE>();
            m->init(obj(selfPart()), {}, pointValue({labelW + 2 * pad, y}), sizeValue({fieldW, rowH - 4}));
            m->create();
            m->setData(a.fieldGet(i));
            field = m;
        } else {
            auto s = XbpPart::make<XbpSLE>();
            s->init(obj(selfPart()), {}, pointValue({labelW + 2 * pad, y}),
                    sizeValue({std::min(fieldW, int(f->len) * fm.averageCharWidth() + 16), rowH - 4}));
            s->setBufferLength(f->len);
            s->create();
            s->setData(Value(fieldText(a.fieldGet(i), *f)));
            field = s;
        }
        field->tabStop = true;
        fields_.push_back(field);
    }
    auto button = [&](const char* caption, int x) {
        auto b = XbpPart::make<XbpPushButton>();
        b->init(obj(selfPart()), {}, pointValue({x, pad}), sizeValue({100, 24}));
        b->setCaption(Value(caption));
        b->create();
        return b;
    };
    save_ = button("~Speichern", pad);
    cancel_ = button("~Abbrechen", pad + 110);
}

bool AppEdit::writeRecord() {
    rdd::WorkArea& a = areaOf(area_);
    if (!a.used() || a.eof()) return false;
    bool locked = a.shared();
    if (locked && !a.rlock()) {
        MsgBox("Datensatz ist zur Zeit gesperrt");
        return false;
    }
    for (size_t i = 0; i < fields_.size(); ++i) {
        const rdd::DbfField* f = a.field(static_cast<int>(i) + 1);
        std::string text;
        if (auto s = std::dynamic_pointer_cast<XbpSLE>(fields_[i])) text = s->editBuffer();
        else if (auto m = std::dynamic_pointer_cast<XbpMLE>(fields_[i])) text = m->editBuffer();
        a.fieldPut(static_cast<int>(i) + 1, fieldValue(text, *f));
    }
    a.commit();
    if (locked) a.unlock();
    return true;
}

bool AppEdit::display() {
    if (!isCreated()) create();
    show();
    XbpPtr top = topLevel();
    bool wasModal = isModal(top.get());
    if (top && !wasModal) modalPush(top);
    XbpPtr before = focusPart();
    struct Restore {
        XbpPtr top, before;
        bool wasModal;
        ~Restore() {
            if (top && !wasModal) modalRemove(top.get());
            if (before && !before->isDestroyed()) SetAppFocus(before);
        }
    } restore{top, before, wasModal};
    size_t current = 0;
    // The focused field is scrolled into view, with its label.
    auto focus = [&](size_t i) {
        SetAppFocus(fields_[i]);
        auto* sa = qobject_cast<QScrollArea*>(widget());
        if (sa && fields_[i]->widget()) sa->ensureWidgetVisible(fields_[i]->widget(), 0, 8);
    };
    if (!fields_.empty()) focus(0);
    auto move = [&](int delta) {
        if (fields_.empty()) return;
        current = (current + fields_.size() + delta) % fields_.size();
        focus(current);
    };
    bool wrote = false;
    for (;;) {
        Value mp1, mp2;
        XbpPtr o;
        int n = AppEvent(mp1, mp2, o);
        bool ours = o && (o == top || o.get() == this || (o->parent() && o->parent().get() == this));
        int key = n == xbeP_Keyboard && ours ? intArg(mp1, 0) : 0;
        if (key == xbeK_ESC || (n == xbeP_Activate && o == cancel_)) break;
        if (key == xbeK_F10 || (n == xbeP_Activate && o == save_) || (n == xbeP_Close && ours)) {
            wrote = writeRecord();
            break;
        }
        if (key == xbeK_TAB || key == xbeK_DOWN || (key == xbeK_ENTER && !std::dynamic_pointer_cast<XbpMLE>(o))) {
            move(1);
            continue;
        }
        if (key == xbeK_SH_TAB || key == xbeK_UP) {
            move(-1);
            continue;
        }
        if (n == xbeP_SetInputFocus && ours)
            for (size_t i = 0; i < fields_.size(); ++i)
                if (fields_[i] == o) current = i;
        if (o) o->handleEvent(n, mp1, mp2);
    }
    return wrote;
}

const ClassDesc& AppEdit::desc() {
    static const ClassDesc d = [] {
        ClassDesc c("AppEdit", {&XbpPart::xbpDesc()});
        c.method("display", [](Object& o, Args&) { return Value(static_cast<AppEdit&>(o).display()); });
        return c;
    }();
    return d;
}

// ---- registry ----------------------------------------------------------------------------------

void registerAppForms() {
    // AppBrowseNew(oParent, cAlign, {nWidth%, nHeight%}, aPP)
    Functions::add("AppBrowseNew", [](Args& a) {
        auto b = XbpPart::make<AppBrowse>();
        XbpPtr parent = partOf(a[0]);
        int w = 100, h = 100;
        if (a[2].isArray() && a[2].size() >= 2) {
            w = intArg(a[2].at(1), 100);
            h = intArg(a[2].at(2), 100);
        }
        b->setup(parent, upperText(a[1]), w, h, a[3]);
        return Value(ObjectPtr(b));
    });
    // AppEdit():new(oParent, ...): the further options are accepted and not needed.
    registerClass("AppEdit", [](Args& a) {
        auto e = XbpPart::make<AppEdit>();
        XbpPtr parent = partOf(a[0]);
        XbpSize s = parent ? parent->currentSize() : desktopSize();
        e->init(a[0], {}, pointValue({0, 0}), sizeValue(s));
        return ObjectPtr(e);
    });
}

}  // namespace zev::xbp
