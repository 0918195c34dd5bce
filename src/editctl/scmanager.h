// The keyboard shortcut manager: a second superclass of the data-bound dialog. It derives
// Alt+letter (and PgUp/PgDn, Shift+PgUp/Shift+PgDn) shortcuts from the "~" marks of the
// captions in a window's control tree, adds Esc and Enter as close keys, and fires them from
// the dialog's key handler. Its methods run on the dialog, so the list belongs to the dialog.
#pragma once

#include <string_view>

#include "platform/rt/object.h"
#include "platform/xbp/xbppart.h"

namespace zev::editctl {

// The key a caption marks with "~" (the character after the first "~", upper-cased):
// A-Z give Alt+letter, "<" PgUp, ">" PgDn, "[" Shift+PgUp, "]" Shift+PgDn; 0 for none.
int shortcutKeyOfCaption(std::string_view caption);

class SCManager {
public:
    virtual ~SCManager() = default;

    // Descriptor of the class "SCManager" (no superclass); a class that takes the manager as
    // a superclass lists it among its supers.
    static const ClassDesc& scManagerDesc();

    // Scans the children of oXbp, recursively, and registers their shortcuts; the first call
    // also creates the list with the Esc and Enter close entries.
    SCManager& InitShortCuts(const xbp::XbpPtr& oXbp);
    // True when a shortcut for the key fired (its control visible and enabled).
    bool HandleShortcut(int nKeyCode);
    // Appends {nKey, oXbp, bBlock} without a test for duplicates; answers true.
    bool AddShortCut(const Value& nKey, const Value& oXbp, const Value& bBlock);
    // The control of the first entry with that key, NIL when there is none.
    Value GetShortCut(int nKey) const;
    // The list (NIL before the first InitShortCuts).
    const Value& shortCuts() const { return aShortCuts_; }
    // Empties the list (its entries name the window's own controls, which would keep the
    // window alive); called when the window is destroyed.
    void ReleaseShortCuts() { aShortCuts_ = Value(); }

protected:
    // The key derived from the caption of o, or NIL.
    static Value CreateShortCut(Object& o);

private:
    // The object this manager is part of (the dialog).
    Value selfValue();
    void startList();
    void registerChild(const std::vector<xbp::XbpPtr>& kids, size_t i);

    Value aShortCuts_;
};

// Makes oXbp the selected radio button of its parent's radio buttons. Answers NIL.
Value EnableRadioButton(const xbp::XbpPtr& oXbp);

}  // namespace zev::editctl
