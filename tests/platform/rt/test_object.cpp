// Objects and class descriptors: member access rules, methods, lookup without regard to
// case along the superclasses, derivation, and classes callable by name.
#include <gtest/gtest.h>

#include "platform/base/cp850.h"
#include "platform/rt/error.h"
#include "platform/rt/functions.h"
#include "platform/rt/object.h"

namespace zev {
namespace {

class Base : public Object {
public:
    static const ClassDesc& desc() {
        static ClassDesc d = [] {
            ClassDesc c("XbpBase");
            c.var("cargo", &Base::cargo)
                .var("caption", &Base::caption, Access::ReadOnly)
                .var("secret", &Base::secret, Access::Protected)
                .method("home", [](Object& o, Args&) { return Value("home of " + o.className()); })
                .method("_status", [](Object& o, Args& a) {
                    static_cast<Base&>(o).status = a[0];
                    return Value();
                });
            return c;
        }();
        return d;
    }
    const ClassDesc& classDesc() const override { return desc(); }
    Value cargo, caption = Value("Titel"), secret, status;
};

class Derived : public Base {
public:
    static const ClassDesc& desc() {
        static ClassDesc d = [] {
            ClassDesc c("XbpDerived", {&Base::desc()});
            c.var("value", &Derived::value).method("add", &Derived::add);
            return c;
        }();
        return d;
    }
    const ClassDesc& classDesc() const override { return desc(); }
    Value add(Args& a) {
        value = Value(value.n() + a[0].n());
        return value;
    }
    Value value = Value(0);
};

int subCodeOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const RtError& e) {
        return e.info().subCode;
    }
    return 0;
}

TEST(Object, MembersAndMethodsIgnoreCaseAndFollowSuperclasses) {
    auto o = std::make_shared<Derived>();
    o->set("CARGO", Value(5));
    EXPECT_EQ(o->get("Cargo").n(), 5);
    EXPECT_EQ(o->get("caption").str(), "Titel");
    EXPECT_EQ(o->send("HOME").str(), "home of XbpDerived");
    EXPECT_EQ(o->send("Add", {Value(3)}).n(), 3);
    EXPECT_EQ(o->send("add", {Value(4)}).n(), 7);
    // A method read without arguments is sent.
    EXPECT_EQ(o->get("home").str(), "home of XbpDerived");
    // Sending a member name reads it, with an argument assigns it.
    EXPECT_EQ(o->send("value").n(), 7);
    o->send("value", {Value(1)});
    EXPECT_EQ(o->value.n(), 1);
    // An assign method "_name" takes assignments of a name without a member.
    o->set("status", Value("ok"));
    EXPECT_EQ(o->status.str(), "ok");
}

TEST(Object, AccessRulesRaiseErrors) {
    auto o = std::make_shared<Derived>();
    EXPECT_NE(subCodeOf([&] { o->set("caption", Value("x")); }), 0);
    EXPECT_NE(subCodeOf([&] { o->get("secret"); }), 0);
    try {
        o->get("SECRET");
    } catch (const RtError& e) {
        // Texts are code-page-850 bytes.
        EXPECT_EQ(e.info().description, zev::cp850("Zugriff auf geschützte Instanzvariable verweigert"));
        EXPECT_EQ(e.info().operation, "XbpDerived:SECRET");
    }
    EXPECT_NE(subCodeOf([&] { o->get("nothing"); }), 0);
    EXPECT_NE(subCodeOf([&] { o->send("nothing"); }), 0);
    EXPECT_EQ(o->caption.str(), "Titel");
}

TEST(Object, DerivationAndReflection) {
    auto o = std::make_shared<Derived>();
    EXPECT_TRUE(o->isDerivedFrom("xbpbase"));
    EXPECT_TRUE(o->isDerivedFrom("XbpDerived"));
    EXPECT_FALSE(o->isDerivedFrom("XbpDialog"));
    EXPECT_TRUE(o->hasMember("VALUE"));
    EXPECT_TRUE(o->hasMember("cargo"));
    EXPECT_FALSE(o->hasMember("add"));
    EXPECT_TRUE(o->hasMethod("ADD"));
    EXPECT_TRUE(o->hasMethod("home"));
    auto b = std::make_shared<Base>();
    EXPECT_FALSE(b->isDerivedFrom("XbpDerived"));
    EXPECT_FALSE(b->hasMember("value"));
}

TEST(Object, ClassesAreCallableByName) {
    registerClass("TestDerived", [](Args& a) {
        auto o = std::make_shared<Derived>();
        o->value = a[0];
        return ObjectPtr(o);
    });
    EXPECT_EQ(Functions::kind("testderived"), FunctionKind::Class);
    Value cls = Functions::call("TESTDERIVED", {});
    ASSERT_TRUE(cls.isObject());
    EXPECT_EQ(cls.obj()->send("className").str(), "TestDerived");
    Value inst = cls.obj()->send("new", {Value(42)});
    ASSERT_TRUE(inst.isObject());
    EXPECT_EQ(inst.obj()->get("value").n(), 42);
    EXPECT_TRUE(inst.obj()->isDerivedFrom("XbpBase"));
}

}  // namespace
}  // namespace zev
