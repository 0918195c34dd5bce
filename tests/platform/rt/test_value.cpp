// Values: types, display attributes, emptiness, exact equality, references and arguments.
#include <gtest/gtest.h>

#include <functional>

#include "platform/rt/block.h"
#include "platform/rt/object.h"
#include "platform/rt/value.h"

namespace zev {
namespace {

TEST(Value, ValTypeOfEveryKind) {
    auto block = makeBlock([](Args&) { return Value(); });
    struct Case {
        Value v;
        char type;
    } cases[] = {
        {Value(), 'U'},          {Value("x"), 'C'},         {Value(1), 'N'},
        {Value::date(1), 'D'},   {Value(true), 'L'},        {Value::array(), 'A'},
        {block, 'B'},            {Value::ref(std::make_shared<Value>("r")), 'C'},
    };
    for (const auto& c : cases) EXPECT_EQ(c.v.valType(), c.type);
}

TEST(Value, NumberAttributes) {
    // Computed integers are 10 wide, values outside the classic range 20; decimals add
    // the point and the digits to the whole width.
    EXPECT_EQ(Value(12).width(), 10);
    EXPECT_EQ(Value(12).dec(), 0);
    EXPECT_EQ(Value::numComputed(1.5, 2).width(), 13);
    EXPECT_EQ(Value::numComputed(1e10, 0).width(), 20);
    EXPECT_EQ(Value::numComputed(-1e9, 0).width(), 20);
    EXPECT_EQ(Value::numComputed(-999999999, 0).width(), 10);
    Value field = Value::num(101.127, 11, 3);
    EXPECT_EQ(field.width(), 11);
    EXPECT_EQ(field.dec(), 3);
    EXPECT_EQ(Value::num(1, 5, -2).dec(), 0);
}

TEST(Value, EmptyFollowsClassicRules) {
    struct Case {
        Value v;
        bool empty;
    } cases[] = {
        {Value(), true},
        {Value(""), true},
        {Value(" \r\t\n"), true},
        {Value(std::string(" \0", 2)), false},
        {Value(0.0), true},
        {Value(1.5 * 1.5 - 2.25), true},
        {Value(0.001), false},
        {Value::date(0), true},
        {Value::date(2445785), false},
        {Value(false), true},
        {Value(true), false},
        {Value::array(), true},
        {Value::array({Value(0)}), false},
        {makeBlock([](Args&) { return Value(); }), false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].v.empty(), cases[i].empty) << "case " << i;
}

TEST(Value, ExactEqualityComparesArraysByIdentity) {
    Value a = Value::array({Value(1)});
    Value b = Value::array({Value(1)});
    EXPECT_TRUE(a.exactEquals(a));
    EXPECT_FALSE(a.exactEquals(b));
    EXPECT_TRUE(Value().exactEquals(Value()));
    EXPECT_FALSE(Value().exactEquals(Value(1)));
    EXPECT_FALSE(Value("ABC").exactEquals(Value("ABC ")));
    EXPECT_TRUE(Value::num(1, 5, 0).exactEquals(Value::num(1.0, 13, 2)));
}

TEST(Value, ArraysAreShared) {
    Value a = Value::array({Value(1), Value(2)});
    Value b = a;
    b.arr()->items[0] = Value("x");
    EXPECT_EQ(a.at(1).str(), "x");
    EXPECT_TRUE(a.at(3).isNil());
    EXPECT_TRUE(a.at(0).isNil());
    EXPECT_EQ(a.size(), 2u);
}

TEST(Value, ReferenceReadsAndWritesTheCell) {
    auto cell = std::make_shared<Value>(Value(5));
    Value r = Value::ref(cell);
    EXPECT_TRUE(r.isRef());
    EXPECT_TRUE(r.isNum());
    EXPECT_EQ(r.n(), 5);
    r.assignThrough(Value("neu"));
    EXPECT_EQ(cell->str(), "neu");
    EXPECT_TRUE(r.isRef());

    // A reference to a reference is followed to its end.
    Value rr = Value::ref(std::make_shared<Value>(r));
    rr.assignThrough(Value(7));
    EXPECT_EQ(cell->n(), 7);

    // Without a reference the value itself is replaced.
    Value plain(1);
    plain.assignThrough(r);
    EXPECT_FALSE(plain.isRef());
    EXPECT_EQ(plain.n(), 7);
}

TEST(Value, WrongTypeAccessorsGiveEmptyValues) {
    Value n(3);
    EXPECT_EQ(n.str(), "");
    EXPECT_EQ(Value("x").n(), 0);
    EXPECT_FALSE(n.arr());
    EXPECT_EQ(n.d(), 0);
}

// An object that holds one value, and counts the holders alive.
class Holder : public Object {
public:
    explicit Holder(Value v) : held(std::move(v)) { ++alive; }
    ~Holder() override { --alive; }
    const ClassDesc& classDesc() const override {
        static ClassDesc d("Holder");
        return d;
    }
    Value held;
    static inline long alive = 0;
};

// A structure nested a million deep through each kind of holder (and through all of them in
// turn) ends when its last reference does, without running the stack out, and all of it.
TEST(Value, NestedValuesOfAnyDepthAreReleased) {
    const struct Link {
        const char* kind;
        std::function<Value(Value)> wrap;
    } links[] = {
        {"array", [](Value v) { return Value::array({std::move(v)}); }},
        {"object", [](Value v) { return Value(ObjectPtr(std::make_shared<Holder>(std::move(v)))); }},
        {"block", [](Value v) { return makeBlock([v](Args&) { return v; }); }},
        {"reference", [](Value v) { return Value::ref(std::make_shared<Value>(std::move(v))); }},
    };
    const size_t arraysBefore = arrayBytes();
    for (int only = 0; only <= static_cast<int>(std::size(links)); ++only) {
        const bool all = only == static_cast<int>(std::size(links));
        SCOPED_TRACE(all ? "all in turn" : links[only].kind);
        Value top;
        for (int depth = 0; depth < 1000000; ++depth) top = links[all ? depth % std::size(links) : only].wrap(top);
        top = Value();
        EXPECT_EQ(arrayBytes(), arraysBefore);
        EXPECT_EQ(Holder::alive, 0);
    }
}

TEST(Args, CountIncludesSkippedArgumentsAndSetWritesThroughReferences) {
    auto cell = std::make_shared<Value>(Value(1));
    Args a{Value(1), Value(), Value::ref(cell)};
    EXPECT_EQ(a.count(), 3u);
    EXPECT_TRUE(a.passed(1));
    EXPECT_FALSE(a.passed(3));
    EXPECT_TRUE(a[1].isNil());
    EXPECT_TRUE(a[7].isNil());
    EXPECT_FALSE(a[2].isRef());  // operator[] follows the reference
    EXPECT_TRUE(a.raw(2).isRef());

    a.set(2, Value("back"));
    EXPECT_EQ(cell->str(), "back");
    a.set(0, Value(9));  // not a reference: the caller sees nothing
    EXPECT_EQ(a[0].n(), 9);
    a.set(5, Value(1));  // not passed: ignored
    EXPECT_EQ(a.count(), 3u);

    EXPECT_EQ(Args{}.count(), 0u);
}

}  // namespace
}  // namespace zev
