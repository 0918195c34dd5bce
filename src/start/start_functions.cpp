#include "start/start_functions.h"

#include "platform/rt/functions.h"
#include "start/box_menu.h"
#include "start/focus_hilite.h"
#include "start/function_keys.h"
#include "start/modal_dialog.h"
#include "start/modal_fen.h"
#include "start/sage.h"
#include "start/startup.h"
#include "start/cue_notice.h"
#include "start/file_kind_notice.h"
#include "start/wait_notice.h"
#include "start/table_routines.h"
#include "start/text_window.h"

namespace zev::start {

namespace {

void app(const char* name, NativeFn fn) { Functions::add(name, std::move(fn), FunctionKind::Application); }

std::string str(const Args& a, size_t i) { return a[i].isChar() ? a[i].str() : std::string(); }
double num(const Args& a, size_t i) { return a[i].isNum() ? a[i].n() : 0; }
int inum(const Args& a, size_t i) { return static_cast<int>(num(a, i)); }

template <class F>
NativeFn noArgs(F f) {
    return [f](Args&) {
        f();
        return Value();
    };
}

void registerStartUp() {
    app("AppSys", noArgs(AppSys));
    app("MAIN", noArgs(MAIN));
    app("DecPublic", noArgs(DecPublic));
    app("EUROV", noArgs(EUROV));
    app("INEUx", noArgs(INEUx));
}

void registerTableRoutines() {
    app("DBaufmachen", [](Args& a) {
        return Value(DBaufmachen(str(a, 0), str(a, 1), a[2].isChar() ? a[2].str() : " "));
    });
    app("Net_use", [](Args& a) { return Value(Net_use(str(a, 0), a[1].l(), num(a, 2))); });
    app("ADD_REC", [](Args& a) { return Value(ADD_REC(num(a, 0))); });
    app("REC_LOCK", [](Args& a) { return Value(REC_LOCK(num(a, 0))); });
    app("Satzappend", [](Args&) { return Value(Satzappend()); });
    app("Satzsperren", [](Args&) { return Value(Satzsperren()); });
    app("Satzentsperren", [](Args&) { return Value(Satzentsperren()); });
    app("Satzdelete", [](Args&) { return Value(Satzdelete()); });
    app("Satzrecall", [](Args&) { return Value(Satzrecall()); });
    app("Satzsp", [](Args& a) { return Value(Satzsp(a[0])); });
    app("IsIndexUnique", [](Args& a) { return Value(IsIndexUnique(inum(a, 0), a[1])); });
}

void registerWindows() {
    app("ModalFen", [](Args& a) { return Value(ModalFen(a[0], a[1], a[2], a[3], a[4])); });
    app("Modaldialog", [](Args& a) {
        return Value(Modaldialog(str(a, 0), a[1], a[2], inum(a, 3), inum(a, 4)));
    });
    app("F1", [](Args& a) {
        F1(str(a, 0), a[1], a[2], inum(a, 3), inum(a, 4));
        return Value();
    });
    app("HiliteSle", [](Args& a) {
        HiliteSle(a[0]);
        return Value();
    });
    app("DeHiliteSle", [](Args& a) {
        DeHiliteSle(a[0]);
        return Value();
    });
    app("RunDosWin", [](Args& a) {
        Args opt;
        for (size_t i = 5; i < a.count(); ++i) opt.push(a.raw(i));
        RunDosWin(a[0], str(a, 1), a[2], a[3], a[4], opt);
        return Value();
    });
    app("ScreenCenter", [](Args& a) { return ScreenCenter(a[0], a[1].isLogical() && a[1].l()); });
}

void registerTextMode() {
    app("Sage", [](Args& a) { return Sage(a[0], a[1], a[2]); });
    app("BoxMenu", [](Args& a) { return BoxMenu(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]); });
    app("BoxShadow", [](Args& a) {
        BoxShadow(inum(a, 0), inum(a, 1), inum(a, 2), inum(a, 3));
        return Value();
    });
    app("AalMenu", [](Args&) { return Value(AalMenu()); });
    app("AdMenu", [](Args&) { return Value(AdMenu()); });
    app("Aal2Menu", [](Args&) { return Value(Aal2Menu()); });
    app("AalnMenu", [](Args&) { return Value(AalnMenu()); });
    app("AaluMenu", [](Args&) { return Value(AaluMenu()); });
    app("AaludMenu", [](Args&) { return Value(AaludMenu()); });
    app("__SETFUNCTION", [](Args& a) { return SetFunction(inum(a, 0), str(a, 1)); });
}

}  // namespace

void registerFunctions() {
    installWaitNotice();  // the engine's waits for other workstations are shown to the clerk
    installCueNotice();   // and a journal cue this account may not write
    installNoPlainFileNotice();  // and a name of the program's under which lies no plain file
    registerStartUp();
    registerTableRoutines();
    registerWindows();
    registerTextMode();
}

}  // namespace zev::start
