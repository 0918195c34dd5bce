#include "masks/pbuttprog.h"

#include "masks/button_rules.h"
#include "platform/macro/macro.h"
#include "platform/rt/block.h"
#include "platform/rt/vars.h"

namespace zev::masks {

bool PButtProg(const Value&, const std::string& cButtProg, const Value&, const Value&, const Value&) {
    PrivateFrame frame;
    frame.declare("cT");
    if (isCodeBlockForm(cButtProg)) {
        evalBlock(macro::eval(cButtProg));
    } else {
        vars::assign("cT", Value(cButtProg));
        vars::assign("cT", macro::eval(vars::get("cT").str()));
    }
    return true;
}

}  // namespace zev::masks
