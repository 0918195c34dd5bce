#include "masks/masks.h"

#include "masks/bitview.h"
#include "masks/dialogff.h"
#include "masks/mbrowse.h"
#include "masks/mgetx.h"
#include "masks/mmle.h"
#include "masks/mpbutton.h"
#include "masks/mstatic.h"
#include "masks/mwin.h"
#include "masks/ovdialog.h"
#include "masks/pbuttprog.h"
#include "masks/value_util.h"
#include "platform/rt/functions.h"

namespace zev::masks {

namespace {

// A class function whose `new` makes the part and sends it its constructor message.
template <class T>
void partClass(const char* name, const char* constructor) {
    registerClass(name, [constructor](Args& a) {
        auto p = xbp::XbpPart::make<T>();
        p->send(constructor, a);
        return ObjectPtr(p);
    });
}

}  // namespace

void registerMasks() {
    registerOVDialog();
    registerDialogFF();
    registerMWin();
    partClass<MStatic>("MStatic", "Init");
    partClass<MGetX>("MGetX", "INIT");
    partClass<MMle>("MMle", "INIT");
    partClass<MBrowse>("MBrowse", "INIT");
    partClass<MPButton>("MPButton", "INIT");
    partClass<BitView>("BitView", "init");
    Functions::add(
        "PButtProg",
        [](Args& a) { return Value(PButtProg(a[0], textArg(a[1]), a[2], a[3], a[4])); },
        FunctionKind::Application);
}

}  // namespace zev::masks
