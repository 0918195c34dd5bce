// Keys computed from record bytes must equal the evaluator's keys for every record; other
// expression forms are left to the evaluator.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine_fixture.h"
#include "platform/base/cp850.h"
#include "platform/rdd/key_formula.h"
#include "platform/rdd/order_index.h"

namespace zev::rdd {
namespace {

using test::EngineTest;
using namespace zev::literals;

TEST_F(EngineTest, KeyFormulaGivesTheEvaluatorsKeys) {
    DbfStructure s = DbfStructure::make({{"NAME", 'C', 12, 0}, {"NR", 'N', 6, 0}, {"BETRAG", 'N', 9, 2},
                                         {"DATUM", 'D', 8, 0}, {"KZ", 'C', 1, 0}, {"OK", 'L', 1, 0}},
                                        "k.dbf");
    DbfFile::create("k.dbf", s);
    {
        auto t = DbfFile::open("k.dbf", {});
        std::mt19937 rng(11);
        const std::string texts[] = {"märz"_cp, "Meier", "", "  x", "ße"_cp, "ABC"};
        const std::string numbers[] = {"     5", "    -3", "      ", "000012", "  -0.0", "999999", "    -0",
                                       "  0012", "12    ", "-12345", "   +5", std::string("\0\0\0\0\07", 6),
                                       "    0 ", "  1 2 ", "     0"};
        const size_t nNumbers = std::size(numbers);
        const char* amounts[] = {"  1234.50", "    -0.01", "         ", "  ******* ", "     0.5"};
        const char* dates[] = {"20240229", "        ", "00000000", "20230230", "19991231"};
        for (int i = 0; i < 300; ++i) {
            std::string rec = s.blankRecord();
            std::string name = texts[rng() % 6];
            if (name == "ABC") name = std::string("ABC\0d", 5);
            rec.replace(1, name.size(), name);
            rec.replace(13, 6, numbers[i < int(nNumbers) ? size_t(i) : rng() % nNumbers]);
            rec.replace(19, 9, std::string(amounts[rng() % 5]).substr(0, 9));
            rec.replace(28, 8, dates[rng() % 5]);
            rec[36] = "12 "[rng() % 3];
            rec[37] = "TF ?"[rng() % 4];
            t->appendRecord(rec.data(), false);
        }
    }
    setDateFormat("dd.mm.yyyy");
    ws().use(false, "k");
    const char* forms[] = {"name", "Upper( name )", "str(nr,6,0)", "STR(nr, 4)", "str(betrag,9,2)",
                           "str(nr,6,0) + kz + name", "dtos(datum)", "dtoc(datum)", "nr", "betrag", "datum",
                           "ok", "Upper(name)+dtos(datum)"};
    for (const char* form : forms) {
        auto spec = OrderIndex::probe(form, "k.ntx", [](const macro::ExprPtr& e) { return macro::eval(e); });
        spec.fitFormula(form, area().table()->structure());
        ASSERT_TRUE(spec.formula) << form;
        auto viaEvaluator = spec;
        viaEvaluator.formula.reset();
        for (uint32_t r = 1; r <= area().lastRec(); ++r) {
            area().goTo(r);
            std::string rec(area().table()->structure().recordLen(), '\0');
            area().table()->readRecord(r, rec.data());
            auto eval = [](const macro::ExprPtr& e) { return macro::eval(e); };
            ASSERT_EQ(spec.keyOf(rec.data(), eval), viaEvaluator.keyOf(rec.data(), eval)) << form << " record " << r;
            // Written into an index key of the probed size and, for character keys (an index
            // file's key size holds for them), of a shorter and of a longer one.
            std::vector<uint16_t> sizes = {spec.size};
            if (spec.type == 'C') sizes.insert(sizes.end(), {uint16_t(std::max(1, spec.size / 2)), uint16_t(spec.size + 3)});
            for (uint16_t size : sizes) {
                auto a = spec, b = viaEvaluator;
                a.size = b.size = size;
                std::string scratch, mine(size, '?'), theirs(size, '!');
                a.writeKey(rec.data(), eval, scratch, mine.data());
                b.writeKey(rec.data(), eval, scratch, theirs.data());
                ASSERT_EQ(mine, theirs) << form << " record " << r << " key size " << size;
            }
        }
    }
    DbfStructure st = area().table()->structure();
    for (const char* other : {"name + 'x'", "Left(name, 3)", "nr + 1", "str(nr)", "nr + kz", "FIELD->name",
                              "Upper(nr)", "fehlt", "str(nr,6,0) +"})
        EXPECT_FALSE(KeyFormula::compile(other, st)) << other;
}

}  // namespace
}  // namespace zev::rdd
