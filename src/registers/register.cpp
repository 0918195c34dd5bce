#include "platform/rt/functions.h"
#include "registers/appointments.h"
#include "registers/articles.h"
#include "registers/register_ff.h"
#include "registers/registers.h"
#include "registers/series.h"
#include "registers/series_pick.h"

namespace zev::registers {

namespace {

void app(const char* name, NativeFn fn) { Functions::add(name, std::move(fn), FunctionKind::Application); }

std::string str(const Args& a, size_t i) { return a[i].isChar() ? a[i].str() : std::string(); }

void registerArticles() {
    app("ArtikelEingabe", [](Args& a) { return Value(ArtikelEingabe(a[0])); });
    app("ArtikelNeu", [](Args& a) { return Value(ArtikelNeu(a[0])); });
    app("ArtikelEntf", [](Args& a) { return Value(ArtikelEntf(a[0])); });
    app("ArtikelSuch", [](Args& a) { return Value(ArtikelSuch(a[0], str(a, 1))); });
    registerMaskClass("ArtikelFF", "cLeistBM");
}

void registerAppointments() {
    app("TerminEingabe", [](Args& a) { return Value(TerminEingabe(a[0])); });
    app("TerminNeu", [](Args& a) { return Value(TerminNeu(a[0])); });
    app("TerminEntf", [](Args& a) { return Value(TerminEntf(a[0])); });
    app("TerminSuch", [](Args& a) { return Value(TerminSuch(a[0], str(a, 1))); });
    registerMaskClass("TerminFF", "cTermBM");
}

void registerSeries() {
    app("SerienEingabe", [](Args& a) { return Value(SerienEingabe(a[0])); });
    app("SerieNeu", [](Args& a) { return Value(SerieNeu(a[0])); });
    app("SerieEntf", [](Args& a) { return Value(SerieEntf(a[0])); });
    app("SerieSuch", [](Args& a) { return Value(SerieSuch(a[0], str(a, 1))); });
    app("SerieDruck", [](Args& a) { return Value(SerieDruck(a[0])); });
    registerMaskClass("SerieFF", "cSerieBM");
    // The series pick builds its list with the insurance mask class; until that subsystem
    // registers its own, the family's shape stands in (it has no sum display to keep).
    if (!Functions::exists("VersFF")) registerMaskClass("VersFF", "cVersBM");
}

}  // namespace

void registerFunctions() {
    registerArticles();
    registerAppointments();
    registerSeries();
}

}  // namespace zev::registers
