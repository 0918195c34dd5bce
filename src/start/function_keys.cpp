#include "start/function_keys.h"

#include "platform/rt/block.h"
#include "platform/xbp/keyboard.h"

namespace zev {

namespace {

// F1 is 28 in the text-mode numbering, F2 to F10 are -1 to -9.
int textModeFunctionKey(int nFKey) { return nFKey == 1 ? 28 : 1 - nFKey; }

}  // namespace

Value SetFunction(int nFKey, const std::string& cString) {
    Value typeText = makeBlock([cString](Args&) {
        xbp::Keyboard(cString);
        return Value();
    });
    return xbp::SetKey(textModeFunctionKey(nFKey), typeText);
}

}  // namespace zev
