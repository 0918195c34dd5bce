#include "platform/rt/object.h"

#include "platform/base/cp850.h"
#include "platform/rt/error.h"
#include "platform/rt/functions.h"

namespace zev {

using namespace zev::literals;

std::string upperName(std::string_view name) {
    std::string u(name);
    for (char& c : u)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return u;
}

ClassDesc::ClassDesc(std::string name, std::vector<const ClassDesc*> supers)
    : name_(std::move(name)), supers_(std::move(supers)) {}

ClassDesc& ClassDesc::member(std::string name, Getter get, Setter set, Access access) {
    std::string key = upperName(name);
    members_[key] = Member{std::move(name), access, std::move(get), std::move(set)};
    return *this;
}

ClassDesc& ClassDesc::method(std::string name, Method fn) {
    std::string key = upperName(name);
    methods_[key] = MethodEntry{std::move(name), std::move(fn)};
    return *this;
}

const ClassDesc::Member* ClassDesc::findMember(std::string_view name) const {
    auto it = members_.find(upperName(name));
    if (it != members_.end()) return &it->second;
    for (const ClassDesc* s : supers_)
        if (const Member* m = s->findMember(name)) return m;
    return nullptr;
}

const ClassDesc::MethodEntry* ClassDesc::findMethod(std::string_view name) const {
    auto it = methods_.find(upperName(name));
    if (it != methods_.end()) return &it->second;
    for (const ClassDesc* s : supers_)
        if (const MethodEntry* m = s->findMethod(name)) return m;
    return nullptr;
}

bool ClassDesc::isDerivedFrom(std::string_view className) const {
    if (upperName(className) == upperName(name_)) return true;
    for (const ClassDesc* s : supers_)
        if (s->isDerivedFrom(className)) return true;
    return false;
}

Value Object::get(std::string_view name) {
    const ClassDesc& cd = classDesc();
    if (const auto* m = cd.findMember(name)) {
        if (m->access == Access::Protected || !m->get)
            throwError(EG_NOVARMETHOD, 41, "Zugriff auf geschützte Instanzvariable verweigert"_cp,
                       className() + ":" + std::string(name));
        return m->get(*this);
    }
    if (const auto* f = cd.findMethod(name)) {
        Args none;
        return f->fn(*this, none);
    }
    throwError(EG_NOVARMETHOD, 5, "Unbekannte Instanzvariable", className() + ":" + std::string(name));
}

void Object::set(std::string_view name, const Value& v) {
    const ClassDesc& cd = classDesc();
    if (const auto* m = cd.findMember(name)) {
        if (m->access != Access::Exported || !m->set)
            throwError(EG_NOVARMETHOD, 42, "Instanzvariable ist nicht zuweisbar",
                       className() + ":_" + std::string(name));
        m->set(*this, v.deref());
        return;
    }
    // An assign method "_name" takes the value as its argument.
    if (const auto* f = cd.findMethod("_" + std::string(name))) {
        Args a{v.deref()};
        f->fn(*this, a);
        return;
    }
    throwError(EG_NOVARMETHOD, 5, "Unbekannte Instanzvariable", className() + ":_" + std::string(name));
}

Value Object::send(std::string_view name, Args& args) {
    const ClassDesc& cd = classDesc();
    if (const auto* f = cd.findMethod(name)) return f->fn(*this, args);
    if (const auto* m = cd.findMember(name)) {
        // Sending a member name: with an argument it assigns, without it reads.
        if (args.count() > 0) {
            set(name, args[0]);
            return args[0];
        }
        if (m->access != Access::Protected && m->get) return m->get(*this);
    }
    throwError(EG_NOMETHOD, 4, "Unbekannte Methode", className() + ":" + std::string(name));
}

Value Object::send(std::string_view name, std::initializer_list<Value> args) {
    Args a(args);
    return send(name, a);
}

namespace {

class ClassObject : public Object {
public:
    ClassObject(std::string name, ClassFactory f) : desc_(std::move(name) + "_CLASS"), factory_(std::move(f)) {
        desc_.method("new", [this](Object&, Args& a) { return Value(factory_(a)); });
        desc_.method("className", [this](Object&, Args&) {
            std::string n = desc_.name();
            return Value(n.substr(0, n.size() - 6));
        });
    }
    const ClassDesc& classDesc() const override { return desc_; }

private:
    ClassDesc desc_;
    ClassFactory factory_;
};

}  // namespace

void registerClass(const std::string& name, ClassFactory factory) {
    auto cls = std::make_shared<ClassObject>(name, std::move(factory));
    Functions::add(name, [cls](Args&) { return Value(ObjectPtr(cls)); }, FunctionKind::Class);
}

}  // namespace zev
