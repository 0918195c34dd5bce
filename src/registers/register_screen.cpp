#include "registers/register_screen.h"

#include "editctl/xbpget.h"
#include "editctl/xbpgetcontroller.h"
#include "masks/ovdialog.h"
#include "masks/pick_list.h"
#include "masks/value_util.h"
#include "platform/base/cp850.h"
#include "platform/base/dates.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/block.h"
#include "platform/xbp/dialogs.h"
#include "platform/xbp/events.h"
#include "platform/xbp/keys.h"
#include "platform/xbp/xbpsle.h"
#include "platform/xbp/xbpstatic.h"
#include "registers/register_ff.h"
#include "start/focus_hilite.h"
#include "start/modal_dialog.h"
#include "start/table_routines.h"
#include "start/wait_notice.h"

namespace zev::registers {

using namespace zev::literals;
using namespace zev::xbp;

namespace {

RegisterRun* current_ = nullptr;

int scaled(double v, double nV) { return static_cast<int>(v * nV); }
Value obj(const XbpPtr& p) { return p ? Value(ObjectPtr(p)) : Value(); }

bool startsWith(const std::string& s, const std::string& prefix) {
    return !prefix.empty() && s.compare(0, prefix.size(), prefix) == 0;
}

std::string textOf(const Value& v) { return v.isChar() ? v.str() : std::string(); }

std::string helpFile(const std::string& name) { return textOf(vars::get("cDatver")) + name; }

masks::DialogFFPtr buildForm(const RegisterMember& m, const masks::MaskArgs& a) {
    if (m.makeForm) return m.makeForm(a);
    return RegisterFF::build(m.maskClass, a);
}

masks::MaskArgs formArgs(const Value& parent, const Value& owner, double nV, const std::string& cFF,
                         double first, double last, int area) {
    masks::MaskArgs a;
    a.oParent = parent;
    a.oOwner = owner;
    a.aPos = pointValue({0, 0});
    a.ASize = sizeValue({scaled(770, nV), scaled(475, nV)});
    a.nBz = 25 * nV;
    a.cFF = cFF;
    a.nAnf = first;
    a.nEnd = last;
    a.nA = area;
    return a;
}

// The register window (and the search window): a task-list dialog owned by the caller's
// window, built with screen updates off.
std::shared_ptr<masks::OVDialog> makeWindow(const Value& oDlg1, const std::string& title, XbpPoint pos,
                                            XbpSize size, int background) {
    XbpPtr caller = partOf(oDlg1);
    auto dlg = XbpPart::make<masks::OVDialog>();
    dlg->init(obj(AppDesktop()), caller ? caller->cargo : Value(), pointValue(pos), sizeValue(size), Value(),
              Value(false));
    dlg->taskList = true;
    dlg->title = Value(title);
    dlg->maxButton = false;
    dlg->border = 10;
    dlg->create();
    dlg->drawingArea()->setColorBG(Value(background));
    dlg->drawingArea()->cargo = Value(ObjectPtr(dlg));
    return dlg;
}

void destroyForm(const masks::DialogFFPtr& form, int area) {
    if (!form) return;
    rdd::workspace().area(area).notifier().remove(form);
    form->destroy();
}

void giveFocus(const XbpPtr& p) {
    if (p && !p->isDestroyed()) SetAppFocus(p);
}

// The uniqueness test of the key field: the typed key, trailing blanks removed and padded to
// the key's width, must not be another record's key in order 1 (an empty key always passes).
Value uniquenessBlock(const std::weak_ptr<masks::OVDialog>& window, int width) {
    return makeBlock([window, width](Args& a) -> Value {
        auto dlg = window.lock();
        auto sle = std::dynamic_pointer_cast<XbpSLE>(partOf(a[0]));
        if (!dlg || !sle) return Value(true);
        std::string key = masks::rtrim(sle->editBuffer());
        if (static_cast<int>(key.size()) < width) key.append(static_cast<size_t>(width) - key.size(), ' ');
        return Value(dlg->isIndexUnique(1, Value(key)));
    });
}

// Runs the focus changes still queued (Enter in a quick-search field moves the focus on
// before the search runs), so that a field taking and losing the focus stores its value into
// the record it shows, not into the one the search moves to.
void settleFocus() {
    for (;;) {
        Value mp1, mp2;
        XbpPtr target;
        int ev = 0;
        for (int e : {xbeP_KillInputFocus, xbeP_SetInputFocus})
            if (xbp::detail::peekEvent(e, mp1)) {
                ev = e;
                break;
            }
        if (ev == 0) return;
        xbp::detail::waitEvent(ev, 0, xbp::detail::WaitKind::Timed, mp1, mp2, target);
        if (target) target->handleEvent(ev, mp1, mp2);
    }
}

// A form field that took the focus on the way (Enter moved it on from a quick-search field)
// gives it back to that quick-search field before the record moves (see settleFocus).
void leaveFormField(const XbpPtr& quick, const Value& formControls) {
    settleFocus();
    XbpPtr f = focusPart();
    if (f && quick && f != quick && !quick->isDestroyed() && masks::containsObject(formControls, f)) {
        SetAppFocus(quick);
        settleFocus();
    }
}

void setBlockMember(const XbpPtr& c, const char* member, const Value& block) {
    if (c && c->hasMember(member)) c->set(member, block);
}

}  // namespace

// ---- the register screen -------------------------------------------------------------------

RegisterRun::RegisterRun(const RegisterMember& m, const Value& oDlg1) : m_(m), oDlg1_(oDlg1) {
    outer_ = current_;
    current_ = this;
}

// Ending by an exception (the end of the program) removes the window and the form only: the
// member's closing (a write-back that may ask questions) belongs to a loop that ended.
RegisterRun::~RegisterRun() {
    close(false);
    current_ = outer_;
}

RegisterRun* currentRegister() { return current_; }

Value RegisterRun::drawingArea() const { return dlg_ ? obj(dlg_->drawingArea()) : Value(); }

XbpPtr RegisterRun::quickField(size_t i) const { return i < quick_.size() ? quick_[i] : nullptr; }

Value RegisterRun::quickValue(size_t i) const { return i < quickVars_.size() ? *quickVars_[i] : Value(); }

bool RegisterRun::run() {
    rdd::Workspace& ws = rdd::workspace();
    focusBefore_ = focusPart();
    oldArea_ = ws.currentArea();
    nV_ = desktopSize().w / 800.0;
    if (m_.declare) m_.declare(frame_);
    for (const std::string& n : {std::string("oCB"), m_.drawingArea, std::string("oSle0"), std::string("oSle")})
        if (!n.empty()) frame_.declare(n);
    if (m_.area > 0) ws.select(m_.area);
    if (m_.openTable && !m_.openTable()) {
        closed_ = true;
        ws.select(oldArea_);
        return true;
    }
    open();
    loop();
    close();
    return true;
}

void RegisterRun::open() {
    dlg_ = makeWindow(oDlg1_, m_.title, {10, scaled(30, nV_)}, {scaled(770, nV_), scaled(500, nV_)}, -255);
    SetAppFocus(dlg_);
    dlg_->lockUpdate(true);
    const Value da = drawingArea();
    vars::assign("oCB", da);
    if (!m_.drawingArea.empty()) vars::assign(m_.drawingArea, da);
    buildQuickSearch();
    buildForm();
    dlg_->setModalState(XBP_DISP_APPMODAL);
    dlg_->show();
    auto controller = editctl::XbpGetController::make(dlg_);
    controller_ = controller;
    controller->create();
    controller->read(m_.controllerStart > 0 ? m_.controllerStart : 1, false);
    if (m_.setOrder1) rdd::workspace().current().setOrder(1);
    dlg_->InitShortCuts(dlg_);
    dlg_->lockUpdate(false);
    dlg_->invalidateRect();
}

void RegisterRun::buildQuickSearch() {
    if (m_.quickSearch.empty()) return;
    const int nBo = scaled(255, nV_);
    const int h = scaled(25, nV_);
    const Value da = drawingArea();
    for (size_t i = 0; i < m_.quickSearch.size(); ++i) {
        const QuickSearch& q = m_.quickSearch[i];
        auto label = XbpPart::make<XbpStatic>();
        label->init(da, da, pointValue({scaled(q.labelX, nV_), nBo}), sizeValue({scaled(q.labelW, nV_), h}));
        label->setCaption(Value(q.label));
        label->clipSiblings = true;
        label->options = XBPSTATIC_TEXT_RIGHT | XBPSTATIC_TEXT_VCENTER;
        label->create();

        auto var = std::make_shared<Value>(q.start);
        quickVars_.push_back(var);
        auto field = editctl::XbpGet::make(da, da, pointValue({scaled(q.fieldX, nV_), nBo}),
                                           sizeValue({scaled(q.fieldW, nV_), h}),
                                           Value::array({Value::array({Value(XBP_PP_BGCLR), Value(-47)})}));
        field->setBufferLength(q.bufferLength);
        field->setSlot(Slot::SetInputFocus, start::hiliteBlock());
        field->setSlot(Slot::KillInputFocus, start::deHiliteBlock());
        field->group = XBP_WITHIN_GROUP;
        field->dataLink = makeBlock([var](Args& a) -> Value {
            if (a.passed(0)) *var = a[0];
            return *var;
        });
        field->create();
        if (q.showStart) field->SetData();
        else field->SetData(Value(q.start.isDate() ? Value::date(0) : Value(std::string(q.bufferLength, ' '))));
        dlg_->addEditControl(Value(ObjectPtr(field)));
        quick_.push_back(field);
        vars::assign(i == 0 ? "oSle0" : "oSle", Value(ObjectPtr(field)));
    }
}

void RegisterRun::buildForm() {
    const Value da = drawingArea();
    form_ = registers::buildForm(m_, formArgs(da, Value(ObjectPtr(dlg_)), nV_, m_.maskTable, m_.firstRow,
                                             m_.lastRow, m_.area > 0 ? m_.area : oldArea_));
    if (m_.uniqueWidth > 0 && masks::count(form_->SingleZeile) > 0) {
        XbpPtr key = partOf(form_->SingleZeile.at(1));
        const Value block = uniquenessBlock(dlg_, m_.uniqueWidth);
        setBlockMember(key, "postBlock", block);
        setBlockMember(key, "validate", block);
    }
    if (m_.afterForm) m_.afterForm(*this);
    for (const Value& c : form_->editControls.arr()->items) dlg_->addEditControl(c);
    if (m_.beforeRead) m_.beforeRead(*this);
}

void RegisterRun::loop() {
    Value mp1, mp2;
    XbpPtr target;
    int nEvent = 0;
    do {
        nEvent = AppEvent(mp1, mp2, target);
        // A wait for another workstation given up: the action is not done, the screen stays.
        const bool done = start::doneUnlessWaitGivenUp([&] {
            bool keptBack = false;
            if (nEvent == xbeP_Keyboard) {
                const int key = masks::intArg(mp1);
                keptBack = m_.onKey && m_.onKey(*this, key, target);
                if (!keptBack) standardKey(key, target);
            }
            // A field left after a change has stored it without a record move: the form's
            // lists read their rows anew, so that they show what the record now holds.
            const bool leftChanged = nEvent == xbeP_KillInputFocus && masks::fieldChangedByUser(target);
            if (!keptBack && target) target->handleEvent(nEvent, mp1, mp2);
            if (leftChanged && form_ && !closed_) refreshBrowses(*form_, m_.area > 0 ? m_.area : oldArea_);
        }, dlg_);
        if (!done) nEvent = xbeP_None;
    } while (nEvent != xbeP_Close);
}

bool RegisterRun::standardKey(int key, const XbpPtr& target) {
    if (key == xbeK_ENTER) {
        if (m_.enter == EnterKey::Activate && target) {
            PostAppEvent(xbeP_Activate, {}, {}, target);
        } else if (m_.enter == EnterKey::SearchButtons && target) {
            int button = 0;
            if (target == quickField(0)) button = 9;
            else if (target == quickField(1)) button = 8;
            if (button > 0) {
                if (masks::count(form_->DruckKnopf) < static_cast<size_t>(button))
                    maskIncomplete(m_.maskTable, "es fehlt die " + std::to_string(button) + ". Schaltfläche"_cp);
                else
                    PostAppEvent(xbeP_Activate, {}, {}, partOf(form_->DruckKnopf.at(static_cast<size_t>(button))));
            }
        }
    } else if (key == xbeK_ESC) {
        PostAppEvent(xbeP_Close);
    } else if (key == xbeK_F1 && !m_.helpText.empty()) {
        Modaldialog(helpFile(m_.helpText), Value("Bedienungshinweise"), drawingArea(), scaled(680, nV_),
                    scaled(460, nV_));
    } else if (key == xbeK_F10) {
        PostAppEvent(xbeP_Close, {}, {}, dlg_);
    } else {
        return false;
    }
    return true;
}

// Also runs when the screen ends by an exception (the end of the program), so no window or
// client registration outlives it.
void RegisterRun::close(bool withTable) {
    if (closed_) return;
    closed_ = true;
    rdd::Workspace& ws = rdd::workspace();
    if (dlg_) dlg_->setModalState(XBP_DISP_MODELESS);
    destroyForm(form_, ws.currentArea());
    form_.reset();
    if (dlg_) {
        dlg_->destroy();
        dlg_.reset();
    }
    controller_.reset();
    giveFocus(focusBefore_);
    if (withTable && m_.closeTable) m_.closeTable();
    ws.select(oldArea_);
}

bool runRegisterScreen(const RegisterMember& m, const Value& oDlg1) {
    RegisterRun run(m, oDlg1);
    return run.run();
}

// ---- New and Delete --------------------------------------------------------------------------

bool registerNew(const RegisterMember& m, const Value& oDlg1) {
    rdd::WorkArea& a = m.area > 0 ? rdd::workspace().area(m.area) : rdd::workspace().current();
    XbpPtr key;
    if (!m.keyField.empty()) {
        key = formControl(oDlg1, a.number(), m.keyField);
        if (!key) {
            maskIncomplete(m.maskTable, "es fehlt ein Eingabefeld für "_cp + m.keyField);
            return true;
        }
    }
    if (!a.append()) {
        MsgBox("Neuer Datensatz konnte nicht angelegt werden.");
        return true;
    }
    a.goTop();
    a.skip(0);
    if (!key) {
        if (RegisterRun* r = currentRegister(); r && r->form() && masks::count(r->form()->SingleZeile) > 0)
            key = partOf(r->form()->SingleZeile.at(1));
    }
    if (key) {
        SetAppFocus(key);
        // The push button that ran New gives the focus back to the last highlighted field.
        vars::assign("oFocSle", obj(key));
    }
    return true;
}

bool registerDelete(const RegisterMember& m, const Value& oDlg1) {
    rdd::Workspace& ws = rdd::workspace();
    rdd::WorkArea& a = m.area > 0 ? ws.area(m.area) : ws.current();
    // Without a current record there is nothing to delete and no lock to wait for.
    if (!a.used() || a.eof() || a.lastRec() == 0) return true;
    const int answer = ConfirmBox(partOf(oDlg1), "Soll der Datensatz gelöscht werden?"_cp, "Datensatz löschen"_cp,
                                  XBPMB_YESNO, XBPMB_QUESTION);
    if (answer != XBPMB_RET_YES) return true;
    const int old = ws.currentArea();
    ws.select(a.number());
    Satzsp(vars::get("oCB"));
    a.deleteRecord();
    a.unlockRecord(a.recNo());
    a.skip(m.skipAfterDelete);
    ws.select(old);
    return true;
}

// ---- the search ------------------------------------------------------------------------------

void setTextFilter(int area, const std::string& field, const std::string& text) {
    rdd::WorkArea& a = rdd::workspace().area(area);
    std::string t = masks::rtrim(text);
    if (t.empty()) t = " ";
    const int pos = a.fieldPos(field);
    a.setFilter(makeBlock([&a, pos, t](Args&) -> Value {
                    const Value v = a.fieldGet(pos);
                    return Value(v.isChar() && v.str().find(t) != std::string::npos);
                }),
                "'" + t + "' $ " + field);
    // Always from the top: a search that found nothing left the area at its beginning and
    // end at once, and the next list would show nothing.
    a.goTop();
}

void softSeek(int area, const std::string& text) { rdd::workspace().area(area).seek(Value(text), true); }

XbpPtr formControl(const Value& oDlg1, int area, const std::string& field) {
    XbpPtr da = partOf(oDlg1);
    XbpPtr window = da ? partOf(da->cargo) : nullptr;
    if (!window) window = da;
    const int pos = rdd::workspace().area(area).fieldPos(field);
    if (!window || pos <= 0) return nullptr;
    return window->childFromName(Value(pos));
}

Value formValue(const XbpPtr& control) { return control ? control->send("getData") : Value(); }

void maskIncomplete(const std::string& maskTable, const std::string& what) {
    MsgBox("Die Maske "_cp + maskTable + " ist unvollständig: "_cp + what + ".", "Maskenfehler");
}

bool runSearchWindow(const SearchWindow& w) {
    rdd::Workspace& ws = rdd::workspace();
    rdd::WorkArea& area = ws.area(w.area);
    const double nV = desktopSize().w / 800.0;
    PrivateFrame frame;
    auto dlg = makeWindow(w.oDlg1, w.title, {scaled(10, nV), scaled(30, nV)}, {scaled(330, nV), scaled(250, nV)}, 13);
    if (w.redeclareCB) frame.declare("oCB", obj(dlg->drawingArea()));
    masks::DialogFFPtr form;
    struct Cleanup {
        std::shared_ptr<masks::OVDialog>& dlg;
        masks::DialogFFPtr& form;
        rdd::WorkArea& area;
        ~Cleanup() {
            area.notifier().resume();
            dlg->setModalState(XBP_DISP_MODELESS);
            destroyForm(form, area.number());
            dlg->destroy();
            area.clearFilter();
        }
    } cleanup{dlg, form, area};

    const int selected = ws.currentArea();
    form = w.makeForm(formArgs(obj(dlg->drawingArea()), Value(ObjectPtr(dlg)), nV, w.maskTable, 300, 399, w.area));
    ws.select(selected);
    if (!form) {
        MsgBox("Die Maskenklasse für "_cp + w.maskTable + " fehlt.", "Maskenfehler");
        return true;
    }
    if (masks::count(form->BrowseFeld) == 0) {
        maskIncomplete(w.maskTable, "es fehlt die Suchliste (Zeilen 300 bis 399)");
        return true;
    }
    dlg->setModalState(XBP_DISP_APPMODAL);
    dlg->show();
    XbpPtr browse = partOf(form->BrowseFeld.at(1));
    SetAppFocus(browse);
    return !masks::runPickLoop(dlg);
}

bool registerSearch(const RegisterMember& m, const Value& oDlg1, const std::string& cSuchFeld) {
    const SearchSpec& s = m.search;
    rdd::Workspace& ws = rdd::workspace();
    const std::string name = upperName(cSuchFeld);
    const bool textSearch = startsWith(name, upperName(s.textName));
    const bool seekSearch = !textSearch && startsWith(name, upperName(s.seekName));
    const int oldArea = ws.currentArea();
    RegisterRun* run = currentRegister();
    if ((textSearch || seekSearch) && run && run->form())
        leaveFormField(run->quickField(textSearch ? 0 : 1), run->form()->editControls);
    const XbpPtr focus = focusPart();
    const uint32_t rec = ws.current().recNo();
    const int area = m.area > 0 ? m.area : oldArea;

    // The search text, taken before anything moves.
    std::string text;
    XbpPtr formField;
    const bool fromForm = textSearch ? s.textFallsBackToForm : (seekSearch && s.seekFallsBackToForm);
    if (fromForm) {
        formField = formControl(oDlg1, area, cSuchFeld);
        if (!formField) {
            maskIncomplete(m.maskTable, "es fehlt ein Eingabefeld für "_cp + cSuchFeld);
            ws.current().skip(0);
            return false;
        }
    }
    if (textSearch || seekSearch) {
        if (fromForm) text = textOf(formValue(formField));
        const size_t i = textSearch ? 0 : 1;
        XbpPtr quick = run ? run->quickField(i) : partOf(vars::get(i == 0 ? "oSle0" : "oSle"));
        if (seekSearch && s.seekDate) {
            // The date as shown: the field may not have stored its typing yet.
            auto sle = std::dynamic_pointer_cast<XbpSLE>(quick);
            text = dtos(sle ? ctod(sle->editBuffer()) : 0);
        } else if (auto sle = std::dynamic_pointer_cast<XbpSLE>(quick)) {
            const std::string typed = masks::rtrim(sle->editBuffer());
            if (!typed.empty()) text = typed;
        }
        text = masks::rtrim(text);
    }

    ws.current().notifier().suspend();
    ws.select(area);
    if (!textSearch && !seekSearch) {
        ws.select(oldArea);
        ws.current().notifier().resume();
        ws.current().skip(0);
        giveFocus(focus);
        return false;
    }
    ws.area(area).notifier().suspend();
    if (textSearch) setTextFilter(area, s.textField, text);
    else softSeek(area, text);

    SearchWindow w;
    w.oDlg1 = oDlg1;
    w.title = s.title;
    w.maskTable = s.maskTable.empty() ? m.maskTable : s.maskTable;
    w.area = area;
    w.redeclareCB = s.redeclareCB;
    const std::string cls = s.maskClass.empty() ? m.maskClass : s.maskClass;
    w.makeForm = [&m, cls](const masks::MaskArgs& a) {
        return m.makeForm && cls == m.maskClass ? m.makeForm(a) : masks::DialogFFPtr(RegisterFF::build(cls, a));
    };
    const bool lFlucht = runSearchWindow(w);

    ws.select(oldArea);
    ws.current().notifier().resume();
    if (lFlucht) ws.current().goTo(rec);
    ws.current().skip(0);
    if (m.setOrder1) ws.current().setOrder(1);
    giveFocus(focus);
    return true;
}

}  // namespace zev::registers
