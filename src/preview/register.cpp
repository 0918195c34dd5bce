#include "platform/rt/functions.h"
#include "preview/blattfa.h"
#include "preview/bpreview.h"
#include "preview/preview.h"
#include "preview/xbppreview.h"

namespace zev::preview {

void registerFunctions() {
    Functions::add("BPreview", [](Args& a) {
        BPreview(a[0], a[1], a[2], a[3], a[4]);
        return Value();
    }, FunctionKind::Application);
    registerClass("XbpPreview", [](Args& a) {
        auto p = xbp::XbpPart::make<XbpPreview>();
        p->init(a[0], a[1], a[2], a[3], a[4], a[5]);
        return ObjectPtr(p);
    });
    registerClass("BlattFA", [](Args& a) {
        auto p = BlattFA::make();
        p->INIT(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]);
        return ObjectPtr(p);
    });
}

}  // namespace zev::preview
