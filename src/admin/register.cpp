#include "admin/admin.h"
#include "admin/admin_ff.h"
#include "admin/files_eingabe.h"
#include "admin/files_such.h"
#include "admin/form_directory.h"
#include "admin/layout_drawing.h"
#include "admin/row_rewrite.h"
#include "platform/gra/gra_api.h"
#include "platform/rt/functions.h"

namespace zev::admin {

namespace {

void app(const char* name, NativeFn fn) { Functions::add(name, std::move(fn), FunctionKind::Application); }

double num(const Args& a, size_t i, double dflt = 0) { return a[i].isNum() ? a[i].n() : dflt; }
bool flag(const Args& a, size_t i) { return a[i].isLogical() && a[i].l(); }

void registerDrawing() {
    app("Zeichnen", [](Args& a) {
        auto ps = gra::presSpaceOf(a[0]);
        if (!ps) return Value(true);
        return Value(Zeichnen(*ps, static_cast<int>(num(a, 1)), num(a, 2, 0), num(a, 3, 999)));
    });
    app("Zeichnen2", [](Args& a) {
        auto ps = gra::presSpaceOf(a[0]);
        if (!ps) return Value(true);
        return Value(Zeichnen2(*ps, static_cast<int>(num(a, 1))));
    });
}

void registerRewrite() {
    app("FESatzEinfg", [](Args& a) { return Value(FESatzEinfg(flag(a, 0))); });
    app("FVSatzEinfg", [](Args& a) { return Value(FVSatzEinfg(flag(a, 0))); });
    app("FESatzLese", [](Args&) { return FESatzLese(); });
    app("FVSatzLese", [](Args&) { return FVSatzLese(); });
}

std::string str(const Args& a, size_t i) { return a[i].isChar() ? a[i].str() : std::string(); }

void registerEditor() {
    app("FilesEingabe", [](Args& a) { return Value(FilesEingabe(a[0], str(a, 1), a[2])); });
    app("FilesNeu", [](Args& a) { return Value(FilesNeu(a[0])); });
    app("FilesEntf", [](Args& a) { return Value(FilesEntf(a[0])); });
    app("FilesSuch", [](Args& a) { return Value(FilesSuch(a[0], str(a, 1))); });
    app("FormSuch", [](Args& a) { return Value(FormSuch(a[0], str(a, 1))); });
}

void registerFormDirectory() {
    app("FormularVerwaltung", [](Args& a) { return Value(FormularVerwaltung(a[0])); });
    app("FormNeu", [](Args& a) { return Value(FormNeu(a[0])); });
    app("FormEntf", [](Args& a) { return Value(FormEntf(a[0])); });
    app("Inhalt", [](Args& a) { return Inhalt(str(a, 0)); });
    app("ZeichenSatz", [](Args& a) {
        ZeichenSatz(a[0], a[1], a[2], a[3], static_cast<int>(num(a, 4)));
        return Value();
    });
    app("FVParam", [](Args& a) {
        FVParam(a[0]);
        return Value();
    });
    app("FVParam2", [](Args& a) {
        FVParam2(a[0]);
        return Value();
    });
}

}  // namespace

void registerFunctions() {
    registerMaskClasses();
    registerDrawing();
    registerRewrite();
    registerEditor();
    registerFormDirectory();
}

}  // namespace zev::admin
