#include "invoicing/article_picker.h"
#include "invoicing/batch_entry.h"
#include "invoicing/common.h"
#include "invoicing/grid.h"
#include "invoicing/invoice_editor.h"
#include "invoicing/invoicing.h"
#include "invoicing/line_rewrite.h"
#include "invoicing/order_account.h"
#include "invoicing/order_control.h"
#include "invoicing/running_sums.h"
#include "platform/rt/functions.h"
#include "platform/rt/vars.h"
#include "platform/rt/block.h"
#include "platform/xbp/events.h"
#include "platform/xbp/xbpbrowse.h"

namespace zev::invoicing {

namespace {

void app(const char* name, NativeFn fn) { Functions::add(name, std::move(fn), FunctionKind::Application); }

std::string str(const Args& a, size_t i) { return a[i].isChar() ? a[i].str() : std::string(); }
int inum(const Args& a, size_t i) { return a[i].isNum() ? static_cast<int>(a[i].n()) : 0; }

void registerEditor() {
    app("Rech3Eingabe", [](Args& a) {
        Rech3Eingabe(str(a, 0), a[1], a[2], a[3].isChar() ? a[3].str() : std::string("BL_R"));
        return Value();
    });
    // Alt+Y of KALDREX.EXE: the invoice editor with the invoice sheet.
    app("Rech3EingabeH", [](Args& a) {
        Rech3Eingabe(str(a, 0), a[1], a[2], "BL_R");
        return Value();
    });
    app("RZeileSpeichern", [](Args& a) {
        RZeileSpeichern(str(a, 0));
        return Value();
    });
    app("RechBSuch", [](Args& a) {
        return Value(RechBSuch(str(a, 0), str(a, 1), a[2], a[3], a[4], a[5], str(a, 6)));
    });
    app("R3TSummenVor", [](Args& a) {
        R3TSummenVor(inum(a, 0));
        return Value();
    });
    app("R3TSummenNach", [](Args& a) {
        R3TSummenNach(inum(a, 0), !(a[1].isNum() && a[1].n() == 0));
        return Value();
    });
    app("Rechbetr", [](Args& a) { return Value(Rechbetr(inum(a, 0), a[1], a[2])); });
    app("R3TSatzEinfg", [](Args& a) { return Value(R3TSatzEinfg(a[0].isLogical() && a[0].l())); });
    app("R3TSatzLese", [](Args&) { return R3TSatzLese(); });
}

void registerBatch() {
    app("StapelEingabe", [](Args& a) {
        StapelEingabe(str(a, 0), a[1], a[2]);
        return Value();
    });
    app("StapAufSuch", [](Args& a) { return Value(StapAufSuch(str(a, 0), a[1])); });
}

void registerAccount() {
    app("KontrRech", [](Args& a) { return Value(KontrRech(str(a, 0))); });
    app("KontrDruck", [](Args& a) { return Value(KontrDruck(str(a, 0))); });
    app("AuftrKontrolle", [](Args& a) { return Value(AuftrKontrolle(str(a, 0), a[1])); });
    registerKontFF();
}

void registerGrid() {
    app("GuiStdDialog", [](Args& a) {
        auto ref = std::make_shared<Value>();
        auto dlg = GuiStdDialog(str(a, 0), a[1], a[2].isNum() ? a[2].n() : scaleFactor(), a[3], ref);
        if (a[4].isRef()) {
            // The browse passed by reference is read whenever the window takes the focus.
            Value cell = a[4];
            dlg->setSlot(xbp::Slot::SetInputFocus, makeBlock([cell](Args&) {
                             if (xbp::XbpPtr b = xbp::partOf(cell)) xbp::SetAppFocus(b);
                             return Value();
                         }));
        }
        return obj(dlg);
    });
    app("GuiBrowseDB", [](Args& a) {
        return obj(GuiBrowseDB(xbp::partOf(a[0]), a[3].isNum() ? a[3].n() : scaleFactor()));
    });
    app("AddColumns", [](Args& a) {
        auto b = std::dynamic_pointer_cast<xbp::XbpBrowse>(xbp::partOf(a[0]));
        if (b) AddColumns(b, !a[1].isNil() && !a[1].empty());
        return Value();
    });
    app("WriteField", [](Args& a) { return WriteField(str(a, 0), a[1]); });
    app("CenterPos", [](Args& a) { return CenterPos(a[0], a[1]); });
}

}  // namespace

void registerFunctions() {
    registerEditor();
    registerGrid();
    registerBatch();
    registerAccount();
}

}  // namespace zev::invoicing
