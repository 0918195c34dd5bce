#include "platform/rt/hooks.h"

namespace zev {

namespace {
TableHooks& defaultHooks() {
    static TableHooks none;
    return none;
}
TableHooks*& current() {
    static TableHooks* h = nullptr;
    return h;
}
}  // namespace

TableHooks& tableHooks() { return current() ? *current() : defaultHooks(); }

void setTableHooks(TableHooks* hooks) { current() = hooks; }

}  // namespace zev
