#include "platform/rt/value.h"

#include <cmath>
#include <cstdint>
#include <mutex>
#include <type_traits>
#include <unordered_set>

#include "platform/rt/block.h"
#include "platform/rt/live_arrays.h"
#include "platform/rt/object.h"
#include "platform/rt/release.h"

namespace zev {

namespace {
const std::string kEmptyString;
const ArrayPtr kNoArray;
const BlockPtr kNoBlock;
const ObjectPtr kNoObject;
const VarCell kNoCell;
const Value kNil;
std::atomic<size_t> textBytes{0};
std::atomic<size_t> heldArrayBytes{0};
// An array's object and the control block of its shared pointer.
constexpr size_t kArrayOverhead = sizeof(Array) + 2 * sizeof(void*) + 16;
// The same for a long text's buffer.
constexpr size_t kTextOverhead = sizeof(SharedText) + 2 * sizeof(void*) + 16;
}  // namespace

SharedText::SharedText(std::string s) : s_(std::move(s)) { recount(); }

SharedText::~SharedText() { textBytes -= counted_; }

void SharedText::append(std::string_view more) {
    s_.append(more);
    recount();
}

void SharedText::recount() {
    const size_t now = sharedTextBytesOf(s_.capacity());
    textBytes += now - counted_;  // wraps correctly when it shrinks
    counted_ = now;
}

size_t sharedTextBytes() { return textBytes.load(std::memory_order_relaxed); }

size_t sharedTextBytesOf(size_t n) { return kTextOverhead + n; }

Array& Array::operator=(const Array& o) {
    items = o.items;
    recount();
    return *this;
}

#if defined(__SANITIZE_ADDRESS__)
namespace {
// The list is reachable from a static, and LeakSanitizer takes every word it finds there that
// looks like a pointer for a reference: with the arrays' addresses kept as they are, no array
// (nor anything it holds) would ever be reported as leaked. So each address is kept
// complemented, which points nowhere.
uintptr_t disguised(const Array* a) { return ~reinterpret_cast<uintptr_t>(a); }
const Array* undisguised(uintptr_t d) { return reinterpret_cast<const Array*>(~d); }

std::mutex liveMutex;
// Never freed: arrays may end after the static objects.
std::unordered_set<uintptr_t>& live() {
    static auto* arrays = new std::unordered_set<uintptr_t>;
    return *arrays;
}
void enlist(const Array* a) {
    std::lock_guard lock(liveMutex);
    live().insert(disguised(a));
}
void unlist(const Array* a) {
    std::lock_guard lock(liveMutex);
    live().erase(disguised(a));
}
}  // namespace

std::vector<const Array*> liveArrays() {
    std::lock_guard lock(liveMutex);
    std::vector<const Array*> arrays;
    arrays.reserve(live().size());
    for (uintptr_t d : live()) arrays.push_back(undisguised(d));
    return arrays;
}
#else
namespace {
void enlist(const Array*) {}
void unlist(const Array*) {}
}  // namespace

std::vector<const Array*> liveArrays() { return {}; }
#endif

Array::~Array() {
    heldArrayBytes -= counted_;
    unlist(this);
}

void Array::recount() {
    if (counted_ == 0) enlist(this);  // every constructor counts first
    const size_t now = arrayBytesOf(items.capacity());
    heldArrayBytes += now - counted_;  // wraps correctly when it shrinks
    counted_ = now;
}

size_t arrayBytesOf(size_t n) { return kArrayOverhead + n * sizeof(Value); }

size_t arrayBytes() { return heldArrayBytes.load(std::memory_order_relaxed); }

void Value::setText(std::string s) {
    if (s.size() >= kSharedTextFrom) {
        s_.clear();
        p_ = std::make_shared<SharedText>(std::move(s));
    } else {
        s_ = std::move(s);
        p_ = std::monostate{};
    }
}

void Value::appendText(std::string_view more) {
    if (t_ == Type::Ref) {
        if (Value* target = std::get<VarCell>(p_).get()) target->appendText(more);
        return;
    }
    TextPtr* shared = std::get_if<TextPtr>(&p_);
    if (shared && shared->use_count() == 1) {
        (*shared)->append(more);
        return;
    }
    if (!shared && s_.size() + more.size() < kSharedTextFrom) {
        s_.append(more);
        return;
    }
    std::string joined;
    joined.reserve(text().size() + more.size());
    joined.append(text()).append(more);
    setText(std::move(joined));
}

void Value::releaseHeld() noexcept {
    std::visit(
        [](auto& held) {
            using Held = std::decay_t<decltype(held)>;
            // A text holds no values: it ends where it is.
            if constexpr (!std::is_same_v<Held, std::monostate> && !std::is_same_v<Held, TextPtr>) release(held);
        },
        p_);
}

bool Value::sharesTextWith(const Value& o) const {
    const TextPtr* a = std::get_if<TextPtr>(&deref().p_);
    const TextPtr* b = std::get_if<TextPtr>(&o.deref().p_);
    return a && b && *a == *b;
}

Value::Value(int n) { *this = numComputed(n, 0); }

Value::Value(double n) { *this = numComputed(n, n == std::trunc(n) ? 0 : 2); }

Value::Value(ArrayPtr a) : t_(a ? Type::Array : Type::Nil), p_(std::move(a)) {}
Value::Value(BlockPtr b) : t_(b ? Type::Block : Type::Nil), p_(std::move(b)) {}
Value::Value(ObjectPtr o) : t_(o ? Type::Object : Type::Nil), p_(std::move(o)) {}

Value Value::num(double n, int width, int dec) {
    Value v;
    v.t_ = Type::Num;
    v.u_.n = n;
    v.width_ = static_cast<int16_t>(width);
    v.dec_ = static_cast<int16_t>(dec < 0 ? 0 : dec);
    return v;
}

Value Value::numComputed(double n, int dec) {
    int intWidth = (n > -1e9 && n < 1e10) ? 10 : 20;
    if (dec < 0) dec = 0;
    return num(n, intWidth + (dec > 0 ? dec + 1 : 0), dec);
}

Value Value::date(int32_t dayNumber) {
    Value v;
    v.t_ = Type::Date;
    v.u_.d = dayNumber;
    return v;
}

Value Value::array(std::vector<Value> items) {
    return Value(std::make_shared<Array>(std::move(items)));
}

Value Value::ref(VarCell cell) {
    Value v;
    if (!cell) return v;
    v.t_ = Type::Ref;
    v.p_ = std::move(cell);
    return v;
}

char Value::valType() const {
    switch (deref().t_) {
    case Type::Nil: return 'U';
    case Type::Char: return 'C';
    case Type::Num: return 'N';
    case Type::Date: return 'D';
    case Type::Logical: return 'L';
    case Type::Array: return 'A';
    case Type::Block: return 'B';
    case Type::Object: return 'O';
    case Type::Ref: return 'U';
    }
    return 'U';
}

const std::string& Value::emptyText() { return kEmptyString; }

const Value& Args::nil() { return kNil; }

const Value& Value::followRef() const {
    const Value* v = this;
    // A reference to a reference is followed to its end.
    for (int guard = 0; v->t_ == Type::Ref && guard < 64; ++guard) {
        const Value* cell = std::get<VarCell>(v->p_).get();
        if (!cell) return kNil;
        v = cell;
    }
    return *v;
}

void Value::assignThrough(const Value& v) {
    if (t_ == Type::Ref) {
        Value* cell = std::get<VarCell>(p_).get();
        if (cell) {
            cell->assignThrough(v);
            return;
        }
    }
    *this = v.deref();
}

int32_t Value::d() const {
    const Value& v = deref();
    return v.t_ == Type::Date ? v.u_.d : 0;
}
bool Value::l() const {
    const Value& v = deref();
    return v.t_ == Type::Logical ? v.u_.l : false;
}
const ArrayPtr& Value::arr() const {
    const Value& v = deref();
    return v.t_ == Type::Array ? std::get<ArrayPtr>(v.p_) : kNoArray;
}
const BlockPtr& Value::block() const {
    const Value& v = deref();
    return v.t_ == Type::Block ? std::get<BlockPtr>(v.p_) : kNoBlock;
}
const ObjectPtr& Value::obj() const {
    const Value& v = deref();
    return v.t_ == Type::Object ? std::get<ObjectPtr>(v.p_) : kNoObject;
}
const VarCell& Value::cell() const {
    return t_ == Type::Ref ? std::get<VarCell>(p_) : kNoCell;
}

bool Value::empty() const {
    const Value& v = deref();
    switch (v.t_) {
    case Type::Nil: return true;
    case Type::Char:
        for (char c : v.text())
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
        return true;
    case Type::Num: return v.u_.n == 0.0;
    case Type::Date: return v.u_.d == 0;
    case Type::Logical: return !v.u_.l;
    case Type::Array: return v.arr()->items.empty();
    default: return false;
    }
}

bool Value::exactEquals(const Value& other) const {
    const Value& a = deref();
    const Value& b = other.deref();
    if (a.t_ != b.t_) return false;
    switch (a.t_) {
    case Type::Nil: return true;
    case Type::Char: return a.text() == b.text();
    case Type::Num: return a.u_.n == b.u_.n;
    case Type::Date: return a.u_.d == b.u_.d;
    case Type::Logical: return a.u_.l == b.u_.l;
    case Type::Array: return a.arr() == b.arr();
    case Type::Block: return a.block() == b.block();
    case Type::Object: return a.obj() == b.obj();
    default: return false;
    }
}

size_t Value::size() const {
    const auto& a = arr();
    return a ? a->items.size() : 0;
}

Value Value::at(size_t i1) const {
    const auto& a = arr();
    if (!a || i1 < 1 || i1 > a->items.size()) return {};
    return a->items[i1 - 1];
}

void Args::set(size_t i, const Value& v) {
    if (i >= v_.size()) return;
    v_[i].assignThrough(v);
}

}  // namespace zev
