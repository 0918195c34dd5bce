// Objects with class descriptors: members (exported, read-only, protected) and methods,
// looked up without regard to case along the superclasses, so run-time expressions reach
// `o:member`, `o:member := x` and `o:method(...)`. C++ code calls the typed methods directly.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/rt/value.h"

namespace zev {

class Object;

enum class Access { Exported, ReadOnly, Protected };

class ClassDesc {
public:
    using Getter = std::function<Value(Object&)>;
    using Setter = std::function<void(Object&, const Value&)>;
    using Method = std::function<Value(Object&, Args&)>;

    struct Member {
        std::string name;
        Access access = Access::Exported;
        Getter get;
        Setter set;
    };
    struct MethodEntry {
        std::string name;
        Method fn;
    };

    ClassDesc(std::string name, std::vector<const ClassDesc*> supers = {});

    const std::string& name() const { return name_; }
    const std::vector<const ClassDesc*>& supers() const { return supers_; }

    // A member held as a Value field of the C++ class T.
    template <class T>
    ClassDesc& var(std::string name, Value T::*field, Access access = Access::Exported) {
        return member(std::move(name),
                      [field](Object& o) { return static_cast<T&>(o).*field; },
                      [field](Object& o, const Value& v) { static_cast<T&>(o).*field = v; },
                      access);
    }
    ClassDesc& member(std::string name, Getter get, Setter set = {},
                      Access access = Access::Exported);
    ClassDesc& method(std::string name, Method fn);
    template <class T>
    ClassDesc& method(std::string name, Value (T::*fn)(Args&)) {
        return method(std::move(name), [fn](Object& o, Args& a) { return (static_cast<T&>(o).*fn)(a); });
    }

    // Lookup along this class and its superclasses (this class first, then the supers in order).
    const Member* findMember(std::string_view name) const;
    const MethodEntry* findMethod(std::string_view name) const;
    bool isDerivedFrom(std::string_view className) const;

private:
    std::string name_;
    std::vector<const ClassDesc*> supers_;
    std::unordered_map<std::string, Member> members_;       // key: upper-case name
    std::unordered_map<std::string, MethodEntry> methods_;  // key: upper-case name
};

class Object : public std::enable_shared_from_this<Object> {
public:
    virtual ~Object() = default;
    virtual const ClassDesc& classDesc() const = 0;

    const std::string& className() const { return classDesc().name(); }
    bool isDerivedFrom(std::string_view className) const { return classDesc().isDerivedFrom(className); }
    bool hasMember(std::string_view name) const { return classDesc().findMember(name) != nullptr; }
    bool hasMethod(std::string_view name) const { return classDesc().findMethod(name) != nullptr; }

    // Access from run-time expressions. Unknown names and protected members are errors;
    // a read-only member refuses assignment. A method name without a member of that name is
    // sent without arguments when read (classic access methods).
    Value get(std::string_view name);
    void set(std::string_view name, const Value& v);
    Value send(std::string_view name, Args& args);
    Value send(std::string_view name, std::initializer_list<Value> args = {});

    ObjectPtr self() { return shared_from_this(); }
};

// Classes callable by name from expressions (`MWin():new(...)`): the class function returns a
// class object whose `new` builds an instance.
using ClassFactory = std::function<ObjectPtr(Args&)>;
void registerClass(const std::string& name, ClassFactory factory);

// Upper-case of an ASCII identifier (member, method, variable and function names).
std::string upperName(std::string_view name);

}  // namespace zev
