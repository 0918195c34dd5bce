// Shared fixture of the edit-control tests: a QApplication on the offscreen platform, an
// 800 x 600 desktop, the German locale and date format, a small window with entry fields
// bound to variables, and a runner for scripted users.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editctl/editctl.h"
#include "editctl/xbpget.h"
#include "editctl/xbpgetcontroller.h"
#include "platform/base/cp850.h"
#include "platform/base/dates.h"
#include "platform/base/settings.h"
#include "platform/rt/block.h"
#include "platform/rt/tone.h"
#include "platform/rt/vars.h"
#include "platform/xbp/events.h"
#include "platform/xbp/keys.h"
#include "platform/xbp/scripted.h"
#include "platform/xbp/xbpclipboard.h"
#include "platform/xbp/dialogs.h"
#include "platform/xbp/xbpdialog.h"
#include "platform/xbp/xbpstatic.h"

namespace zev::editctl::testing {

using namespace zev::xbp;
using namespace zev::literals;

inline Value obj(const XbpPtr& p) { return p ? Value(ObjectPtr(p)) : Value(); }
inline ScriptedUser::PartFn partFn(const XbpPtr& p) {
    return [p] { return p; };
}

// A variable an entry field is bound to, with the values written into it.
struct Bound {
    Value value;
    std::vector<Value> writes;
};
using BoundPtr = std::shared_ptr<Bound>;

inline Value linkTo(const BoundPtr& b) {
    return makeBlock([b](Args& a) {
        if (a.count() > 0) {
            b->value = a[0];
            b->writes.push_back(a[0]);
        }
        return b->value;
    });
}

inline Value dateOf(int y, int m, int d) { return Value::date(makeDate(y, m, d)); }

inline std::string padded(const std::string& s, size_t n) {
    std::string r = s;
    r.resize(n, ' ');
    return r;
}

inline std::vector<double> toneFrequencies() {
    std::vector<double> f;
    for (const auto& t : toneLog()) f.push_back(t.frequency);
    return f;
}

// The lines of the message box that is open (the top modal window's texts).
inline std::string openMessageText() {
    XbpPtr top = modalTop();
    auto dlg = std::dynamic_pointer_cast<XbpDialog>(top);
    if (!dlg) return {};
    std::string text;
    for (const auto& c : dlg->drawingArea()->childList())
        if (auto s = std::dynamic_pointer_cast<XbpStatic>(c); s && s->caption().isChar()) text += s->caption().str();
    return text;
}

class EditTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureApp();
        registerEditControls();
        setDesktopSize({800, 600});
        resetEventState();
        resetSettings();
        settings().decimalPoint = ',';
        settings().thousandsSep = '.';
        setDateFormat("dd.mm.yyyy");
        XbpGet::setInsertMode(false);
        toneLog().clear();
        XbpClipboard::setText("");
    }
    void TearDown() override {
        ScriptedUser::uninstall();
        if (ctrl) ctrl->destroy();
        if (dlg) dlg->destroy();
        resetEventState();
        resetSettings();
    }

    std::shared_ptr<XbpDialog> makeWindow(XbpSize size = {400, 300}) {
        dlg = XbpPart::make<XbpDialog>();
        dlg->init(obj(AppDesktop()), {}, pointValue({100, 100}), sizeValue(size), {}, Value(true));
        dlg->create();
        SetAppWindow(dlg);
        return dlg;
    }

    XbpPtr area() { return dlg->drawingArea(); }

    // An entry field bound to a new variable, one row below the previous one.
    XbpGetPtr addField(const Value& initial, const Value& picture = {}, const XbpPtr& parent = nullptr) {
        auto b = std::make_shared<Bound>();
        b->value = initial;
        auto g = XbpGet::make(obj(parent ? parent : area()), {}, pointValue({10, 240 - 30 * int(fields.size())}),
                              sizeValue({200, 24}));
        g->dataLink = linkTo(b);
        if (picture.isChar()) g->setPicture(picture);
        g->create();
        g->SetData();
        fields.push_back(g);
        bound.push_back(b);
        return g;
    }

    // The standard window: text, number, date and logical field.
    void makeStandardWindow() {
        makeWindow();
        addField(Value(padded("Meier", 20)));
        addField(Value::num(1234.5, 9, 2), Value("99,999.99"));
        addField(dateOf(2024, 3, 15));
        addField(Value(true), Value("Y"));
    }

    XbpGetControllerPtr startController(int nPos = 1) {
        ctrl = XbpGetController::make(dlg);
        ctrl->create();
        ctrl->read(nPos, false);
        return ctrl;
    }

    // Starts the controller in field `field` (0-based) with the insert setting given and
    // answers the field, which has the focus.
    XbpGetPtr enterField(int field, bool insert) {
        XbpGet::setInsertMode(insert);
        startController(field + 1);
        settle();
        XbpGetPtr f = fields[field];
        EXPECT_TRUE(f->hasInputFocus());
        return f;
    }

    // Hands every event to its target until the script has nothing left to do.
    void run(ScriptedUser& u) {
        u.install();
        try {
            for (;;) {
                Value mp1, mp2;
                XbpPtr o;
                const int n = AppEvent(mp1, mp2, o);
                if (o) o->handleEvent(n, mp1, mp2);
            }
        } catch (const ScriptExhausted&) {
        }
        ScriptedUser::uninstall();
    }
    void run(ScriptedUser&& u) { run(u); }

    // Types the keys into the focused control and runs until idle.
    void keys(const std::vector<int>& ks) {
        ScriptedUser u;
        for (int k : ks) u.key(k);
        run(u);
    }
    void settle() { run(ScriptedUser()); }

    // The number of the field that has the focus, -1 for none.
    int focused() const {
        for (size_t i = 0; i < fields.size(); ++i)
            if (fields[i]->hasInputFocus()) return static_cast<int>(i);
        return -1;
    }

    std::shared_ptr<XbpDialog> dlg;
    XbpGetControllerPtr ctrl;
    std::vector<XbpGetPtr> fields;
    std::vector<BoundPtr> bound;
};

}  // namespace zev::editctl::testing
