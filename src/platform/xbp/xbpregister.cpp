#include "platform/xbp/xbpregister.h"

#include "platform/rt/functions.h"
#include "platform/xbp/appbrowse.h"
#include "platform/xbp/xbpbrowse.h"
#include "platform/xbp/dialogs.h"
#include "platform/xbp/events.h"
#include "platform/xbp/get.h"
#include "platform/xbp/keyboard.h"
#include "platform/xbp/xbpbitmap.h"
#include "platform/xbp/xbpbuttons.h"
#include "platform/xbp/xbpclipboard.h"
#include "platform/xbp/xbpcrt.h"
#include "platform/xbp/xbpdialog.h"
#include "platform/xbp/xbplistbox.h"
#include "platform/xbp/xbpmenu.h"
#include "platform/xbp/xbpsle.h"
#include "platform/xbp/xbpspin.h"
#include "platform/xbp/xbpstatic.h"
#include "platform/xbp/xbptabpage.h"

namespace zev::xbp {

namespace {

template <class T>
void part(const char* name) {
    registerClass(name, [](Args& a) {
        auto p = XbpPart::make<T>();
        p->init(a[0], a[1], a[2], a[3], a[4], a[5]);
        return ObjectPtr(p);
    });
}

template <class T>
void plain(const char* name) {
    registerClass(name, [](Args&) { return ObjectPtr(std::make_shared<T>()); });
}

Value partValue(const XbpPtr& p) { return p ? Value(ObjectPtr(p)) : Value(); }
std::string text(const Value& v) { return v.isChar() ? v.str() : std::string(); }
int num(const Value& v, int d) { return v.isNum() ? static_cast<int>(v.n()) : d; }

void registerClasses() {
    part<XbpDialog>("XbpDialog");
    part<XbpIWindow>("XbpIWindow");
    part<XbpStatic>("XbpStatic");
    part<XbpSLE>("XbpSLE");
    part<XbpMLE>("XbpMLE");
    part<XbpPushButton>("XbpPushButton");
    part<XbpCheckBox>("XbpCheckBox");
    part<XbpRadioButton>("XbpRadioButton");
    part<Xbp3State>("Xbp3State");
    part<XbpSpinbutton>("XbpSpinbutton");
    part<XbpScrollBar>("XbpScrollBar");
    part<XbpListbox>("XbpListbox");
    part<XbpTabPage>("XbpTabPage");
    part<XbpMenu>("XbpMenu");
    plain<XbpClipboard>("XbpClipboard");
    plain<XbpBitmap>("XbpBitmap");
    plain<XbpMetafile>("XbpMetafile");
}

void registerEvents() {
    Functions::add("AppEvent", [](Args& a) {
        Value mp1, mp2;
        XbpPtr o;
        int n = AppEvent(mp1, mp2, o, num(a[3], 0));
        a.set(0, mp1);
        a.set(1, mp2);
        a.set(2, partValue(o));
        return Value(n);
    });
    Functions::add("PostAppEvent", [](Args& a) {
        PostAppEvent(num(a[0], 0), a[1], a[2], partOf(a[3]));
        return Value(true);
    });
    Functions::add("LastAppEvent", [](Args& a) {
        Value mp1, mp2;
        XbpPtr o;
        int n = LastAppEvent(&mp1, &mp2, &o);
        a.set(0, mp1);
        a.set(1, mp2);
        a.set(2, partValue(o));
        return Value(n);
    });
    Functions::add("SetAppFocus", [](Args& a) { return partValue(SetAppFocus(partOf(a[0]))); });
    Functions::add("SetAppWindow", [](Args& a) { return partValue(SetAppWindow(partOf(a[0]))); });
    Functions::add("AppDesktop", [](Args&) { return partValue(AppDesktop()); });
}

void registerDialogs() {
    Functions::add("MsgBox", [](Args& a) {
        MsgBox(text(a[0]), text(a[1]));
        return Value();
    });
    Functions::add("ConfirmBox", [](Args& a) {
        return Value(ConfirmBox(partOf(a[0]), text(a[1]), text(a[2]), num(a[3], XBPMB_OKCANCEL),
                                num(a[4], XBPMB_QUESTION)));
    });
    Functions::add("Alert", [](Args& a) {
        std::vector<std::string> buttons;
        if (a[1].isArray())
            for (size_t i = 1; i <= a[1].size(); ++i) buttons.push_back(text(a[1].at(i)));
        return Value(Alert(text(a[0]), buttons, text(a[2])));
    });
    // FileDialog(oOwner, cTitle, cDefault): the chosen name, NIL when cancelled.
    Functions::add("FileDialog", [](Args& a) {
        auto name = fileDialog(partOf(a[0]), text(a[1]), text(a[2]));
        return name ? Value(*name) : Value();
    });
    // FontDialog(oOwner, cTitle, cFamily, nPoints): {cCompoundName, nPoints, cFamily, lBold,
    // lItalic} of the chosen font, NIL when cancelled.
    Functions::add("FontDialog", [](Args& a) {
        auto f = fontDialog(partOf(a[0]), text(a[1]), text(a[2]), a[3].isNum() ? a[3].n() : 0);
        if (!f) return Value();
        return Value::array({Value(f->compoundName), Value(f->points), Value(f->family), Value(f->bold),
                             Value(f->italic)});
    });
}

}  // namespace

void registerXbp() {
    static bool done = false;
    if (done) return;
    done = true;
    registerClasses();
    registerEvents();
    registerDialogs();
    registerBrowseClasses();
    registerAppForms();
    registerGetClass();
    registerCrtClass();
    registerKeyboardFunctions();
    installDevConsole();
}

}  // namespace zev::xbp
