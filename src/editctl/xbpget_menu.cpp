// XbpGet: the one context menu of all entry fields, its enabled states and its items.
#include <cstdlib>

#include "editctl/messages.h"
#include "editctl/xbpget.h"
#include "platform/base/cp850.h"
#include "platform/rt/block.h"
#include "platform/xbp/events.h"
#include "platform/xbp/xbpclipboard.h"
#include "platform/xbp/xbpmenu.h"

namespace zev::editctl {

using namespace zev::xbp;
using namespace zev::literals;

namespace {

Value& menuCell() {
    static Value menu;
    return menu;
}

std::shared_ptr<XbpMenu> theMenu() { return std::dynamic_pointer_cast<XbpMenu>(partOf(menuCell())); }

bool clipboardHoldsText() {
    auto clip = std::make_shared<XbpClipboard>();
    clip->open();
    const Value text = clip->getBuffer(XBPCLPBRD_TEXT);
    clip->close();
    return text.isChar() && !text.str().empty();
}

}  // namespace

const Value& XbpGet::contextMenu() { return menuCell(); }

void XbpGet::initClass() {
    if (auto m = theMenu(); m && !m->isDestroyed()) return;
    auto menu = std::make_shared<XbpMenu>();
    menu->init(Value(ObjectPtr(AppDesktop())));
    menu->create();
    menu->title = Value("XbpGet Popup");
    for (const std::string& caption :
         {"~Prüfen"_cp, "~Rückgängig"_cp, std::string(), "~Ausschneiden"_cp, "~Kopieren"_cp,
          "~Einfügen"_cp, "~Löschen"_cp, std::string(), "Alles ~markieren"_cp}) {
        if (caption.empty()) menu->addItem(Value(), Value(), XBPMENUBAR_MIS_SEPARATOR, 0);
        else menu->addItem(Value(caption));
    }
    menuCell() = Value(ObjectPtr(menu));
}

void XbpGet::enableMenuItems(XbpGet& o) {
    auto menu = theMenu();
    if (!menu) return;
    for (int i = 1; i <= menu->numItems(); ++i) menu->enableItem(i);
    if (!o.postBlock.isBlock() && o.engineType() != 'D') menu->disableItem(MENU_CHECK);
    if (!o.changed) menu->disableItem(MENU_UNDO);
    const auto [from, to] = o.queryMarked();
    if (from == to) {
        for (int n : {MENU_CUT, MENU_COPY, MENU_DELETE}) menu->disableItem(n);
    }
    if (std::abs(from - to) == static_cast<int>(o.editBuffer().size())) menu->disableItem(MENU_MARKALL);
    if (!clipboardHoldsText()) menu->disableItem(MENU_PASTE);
}

void XbpGet::rbUp(const Value& mp1, const Value& mp2) {
    if (!hasInputFocus()) return;
    initClass();
    auto menu = theMenu();
    if (!menu) return;
    enableMenuItems(*this);
    std::weak_ptr<Object> weak = self();
    menu->setSlot(Slot::ItemSelected, makeBlock([weak](Args& a) {
        if (auto o = weak.lock()) static_cast<XbpGet&>(*o).runMenuItem(a[0].isNum() ? static_cast<int>(a[0].n()) : 0);
        return Value();
    }));
    menu->popUp(selfPart(), pointOf(mp1));
}

void XbpGet::itemSelected(const Value& mp1, const Value& mp2) {
    runMenuItem(mp1.isNum() ? static_cast<int>(mp1.n()) : 0);
}

XbpGet& XbpGet::runMenuItem(int nItem) {
    auto keep = self();
    switch (nItem) {
        case MENU_CHECK:
            if (!postValidate()) {
                showMessage("Daten sind ungültig"_cp);
                SetAppFocus(selfPart());
            }
            break;
        case MENU_UNDO: Undo(); break;
        case MENU_CUT: CutMarked(); break;
        case MENU_COPY: copyMarked(); break;
        case MENU_PASTE: PasteMarked(); break;
        case MENU_DELETE: DeleteMarked(); break;
        case MENU_MARKALL: setMarked(1, static_cast<int>(editBuffer().size()) + 1); break;
        default: break;
    }
    syncWithBuffer();
    return *this;
}

}  // namespace zev::editctl
