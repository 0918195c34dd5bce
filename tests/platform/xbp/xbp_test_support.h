// Shared fixture of the window-layer tests: a QApplication on the offscreen platform, an
// 800 x 600 desktop, a clean event state, and helpers to run the event loop.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/xbp/events.h"
#include "platform/xbp/scripted.h"
#include "platform/xbp/xbpdialog.h"

namespace zev::xbp::testing {

struct SeenEvent {
    int nEvent;
    Value mp1, mp2;
    XbpPtr target;
};

class XbpTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureApp();
        setDesktopSize({800, 600});
        resetEventState();
    }
    void TearDown() override {
        ScriptedUser::uninstall();
        resetEventState();
    }

    // A created dialog on the desktop with its drawing area.
    std::shared_ptr<XbpDialog> makeDialog(XbpPoint pos = {100, 100}, XbpSize size = {400, 300},
                                          bool visible = true) {
        auto d = XbpPart::make<XbpDialog>();
        d->init(Value(ObjectPtr(AppDesktop())), {}, pointValue(pos), sizeValue(size), {}, Value(visible));
        d->create();
        return d;
    }

    template <class T>
    std::shared_ptr<T> makeChild(const XbpPtr& parent, XbpPoint pos, XbpSize size) {
        auto c = XbpPart::make<T>();
        c->init(Value(ObjectPtr(parent)), {}, pointValue(pos), sizeValue(size));
        c->create();
        return c;
    }

    // Reads events until none arrives within `hundredths`, handing each to its target;
    // answers what was read.
    std::vector<SeenEvent> drain(int hundredths = 5) {
        std::vector<SeenEvent> seen;
        for (;;) {
            Value mp1, mp2;
            XbpPtr o;
            int n = AppEvent(mp1, mp2, o, hundredths);
            if (n == xbe_None) break;
            seen.push_back({n, mp1, mp2, o});
            if (o) o->handleEvent(n, mp1, mp2);
        }
        return seen;
    }
};

inline Value obj(const XbpPtr& p) { return Value(ObjectPtr(p)); }

}  // namespace zev::xbp::testing
