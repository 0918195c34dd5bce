// Focus highlighting of entry fields: HiliteSle colours a field that gained the focus
// (text 1 on 7) and remembers the focused control in oFocSle; DeHiliteSle gives a field that
// lost the focus text 1 on the default background 0.
#pragma once

#include "platform/rt/value.h"

namespace zev {

void HiliteSle(const Value& oXbpSle);
void DeHiliteSle(const Value& oXbpSle);

namespace start {
// Blocks for the focus slots: {|mp1, mp2, oXbp| HiliteSle(oXbp)} and the same for DeHiliteSle.
Value hiliteBlock();
Value deHiliteBlock();
}  // namespace start

}  // namespace zev
