// XbpGetSpinbutton: the platform's spin button taking part in the controller protocol. It
// offers every key to its controller first, so the navigation keys move the focus as in the
// entry fields, and spins on Alt+Up and Alt+Down whatever the controller does with Up/Down.
#pragma once

#include <memory>

#include "platform/xbp/xbpspin.h"

namespace zev::editctl {

class XbpGetSpinbutton : public xbp::XbpSpinbutton {
public:
    static const ClassDesc& desc();
    const ClassDesc& classDesc() const override { return desc(); }

    static std::shared_ptr<XbpGetSpinbutton> make(const Value& parent = {}, const Value& owner = {},
                                                  const Value& pos = {}, const Value& size = {},
                                                  const Value& presParam = {},
                                                  const Value& visible = {});

    // Set by the controller that adopts the spin button, emptied when it is destroyed.
    Value controller;

    void keyboard(int nKey) override;
};

}  // namespace zev::editctl
