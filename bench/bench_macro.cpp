// Times the run-time expression engine on an index-key expression: compiling the text and
// evaluating it a million times against a work area with the fields auftrnr N(6,0),
// kennz C(1) and zeile C(2).
#include <chrono>
#include <cstdio>
#include <string>

#include "platform/macro/expr.h"
#include "platform/macro/macro.h"
#include "platform/rt/hooks.h"

namespace {

class OrderLineArea : public zev::TableHooks {
public:
    int currentArea() override { return 1; }
    int areaOf(const zev::Value&) override { return 1; }
    bool fieldGet(std::string_view name, zev::Value& out) override {
        if (name == "AUFTRNR") out = auftrnr;
        else if (name == "KENNZ") out = kennz;
        else if (name == "ZEILE") out = zeile;
        else return false;
        return true;
    }
    char fieldType(std::string_view name) override {
        return name == "AUFTRNR" ? 'N' : (name == "KENNZ" || name == "ZEILE") ? 'C' : 0;
    }

    zev::Value auftrnr = zev::Value::num(4711, 6, 0);
    zev::Value kennz = zev::Value("R");
    zev::Value zeile = zev::Value(" 1");
};

double secondsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main() {
    const std::string key = "str(auftrnr,6,0)+kennz+zeile";
    const int compiles = 100000;
    const int evaluations = 1000000;

    OrderLineArea area;
    zev::setTableHooks(&area);
    zev::macro::registerStandardFunctions();

    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < compiles; ++i) zev::macro::parse(key);
    double compileSeconds = secondsSince(t0);

    zev::macro::ExprPtr e = zev::macro::compile(key);
    size_t total = 0;
    t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < evaluations; ++i) {
        area.auftrnr = zev::Value::num(i % 1000000, 6, 0);
        total += zev::macro::eval(e).str().size();
    }
    double evalSeconds = secondsSince(t0);

    std::printf("expression:      %s -> \"%s\"\n", key.c_str(), zev::macro::eval(e).str().c_str());
    std::printf("compile:         %.2f us per compile (%d compiles, no cache)\n",
                compileSeconds / compiles * 1e6, compiles);
    std::printf("evaluate:        %d evaluations in %.3f s = %.0f evaluations per second\n", evaluations,
                evalSeconds, evaluations / evalSeconds);
    std::printf("(checksum %zu)\n", total);
    zev::setTableHooks(nullptr);
    return total == static_cast<size_t>(evaluations) * 9 ? 0 : 1;
}
