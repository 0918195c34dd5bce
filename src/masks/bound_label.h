// The label an entry or memo field of a mask makes in front of itself: an MStatic text in
// the field's parent, not kept by the field.
#pragma once

#include "platform/rt/value.h"

namespace zev::masks {

// Nothing is made for an empty (or NIL) text.
void makeFieldLabel(const Value& oParent, const Value& cText, const Value& aPosT,
                    const Value& aSizeT, const Value& aPPTxt);

// The focus slots of every mask field: HiliteSle on gaining, DeHiliteSle on losing.
void setHiliteSlots(class Object& part);

}  // namespace zev::masks
