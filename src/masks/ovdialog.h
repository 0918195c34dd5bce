// OVDialog: the window class of every screen. A top-level dialog bound to one work area: it
// writes the changed values of its adopted entry controls back into the current record
// before the record pointer moves (under a record lock, one attempt) and re-reads them all
// after the move; it moves the focus on Enter through its key controls after offering each
// key to the shortcut manager, selects its work area whenever it becomes the active window,
// and checks key uniqueness for the register screens.
#pragma once

#include "editctl/scmanager.h"
#include "platform/xbp/xbpdialog.h"

namespace zev::masks {

class OVDialog;
using OVDialogPtr = std::shared_ptr<OVDialog>;

class OVDialog : public xbp::XbpDialog, public editctl::SCManager {
public:
    OVDialog();
    static const ClassDesc& desc();
    const ClassDesc& classDesc() const override { return desc(); }

    // new: chooses the dialog font from the desktop width (into the declared variable cFont
    // and the presentation parameters); without a position the dialog is 100 x 100,
    // centred in its parent.
    void init(const Value& parent = {}, const Value& owner = {}, const Value& pos = {},
              const Value& size = {}, const Value& presParam = {},
              const Value& visible = {}) override;
    // Creates the window and binds it to the current work area.
    void create(const Value& parent = {}, const Value& owner = {}, const Value& pos = {},
                const Value& size = {}, const Value& presParam = {},
                const Value& visible = {}) override;
    // Moves the binding to the current work area when that differs.
    void configure(const Value& parent = {}, const Value& owner = {}, const Value& pos = {},
                   const Value& size = {}, const Value& presParam = {},
                   const Value& visible = {}) override;
    void destroy() override;

    void addEditControl(const Value& oXbp);
    void addAppendControl(const Value& oXbp);
    void addKeyControl(const Value& oXbp);

    void notify(int nEvent, const Value& mp1, const Value& mp2);
    void readData();
    bool validateAll();
    bool writeData();
    bool isIndexUnique(int nOrder, const Value& xIndexValue);
    void setDisplayFocus(const Value& mp1, const Value& mp2) override;
    void keyHandler(int nKey, const xbp::XbpPtr& oXbp);

    int area() const { return area_; }
    bool appendMode() const { return appendMode_; }
    const Value& editControls() const { return editControls_; }
    const Value& appendControls() const { return appendControls_; }
    const Value& keyControls() const { return keyControls_; }
    const Value& keyboardBlock() const { return keyboardBlock_; }

    // Exported members.
    Value newTitle;
    Value contextMenu;
    Value windowMenu;
    Value currentControl;
    Value seekOrder, seekExpr, seekFields, seekTitle;
    Value cFont;
    Value aData1;
    Value aData2;

protected:
    // The window alone (XbpDialog's create), and the binding to the current work area that
    // create() adds; the mask window creates its window early and binds at its CREATE.
    void createWindow(const Value& parent, const Value& owner, const Value& pos,
                      const Value& size, const Value& presParam, const Value& visible);
    void bindToCurrentArea();
    static void describeOVDialog(ClassDesc& c);

private:
    Value defaultTitleBlock();
    void registerWith(int area);
    void deregisterFrom(int area);
    void setAppendControlsEnabled(bool on);

    bool appendMode_ = false;
    Value editControls_;
    Value appendControls_;
    Value keyControls_;
    Value keyboardBlock_;
    int area_ = 0;
};

void registerOVDialog();

// Whether an entry field holds a change the user typed: its changed flag, or its edit
// engine's while the field is being edited. Read before the field is left, it tells that
// leaving it stores a new value, so that lists showing that row are read anew.
bool fieldChangedByUser(const xbp::XbpPtr& field);

}  // namespace zev::masks
