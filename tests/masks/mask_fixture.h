// Fixture of the mask tests: a temporary working directory made current, the engine, the
// standard functions and this subsystem's classes registered, an 800 x 600 desktop, and
// small tables written in the text form of the data tool (install/default/FORMAT.md).
#pragma once

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "editctl/editctl.h"
#include "masks/dialogff.h"
#include "masks/masks.h"
#include "masks/ovdialog.h"
#include "masks/value_util.h"
#include "platform/base/settings.h"
#include "platform/gra/gra_api.h"
#include "platform/macro/macro.h"
#include "platform/rdd/text_tables.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/vars.h"
#include "platform/xbp/events.h"
#include "platform/xbp/scripted.h"
#include "platform/xbp/xbpstatic.h"
#include "start/start_functions.h"

namespace zev::masks::test {

// The columns of every fixture mask table.
inline const char* kMaskStructure =
    "FIELD_POS:N:3:0\tFIELD_TYPE:C:1:0\tFIELD_NAME:C:20:0\tFIELD_LEN:N:3:0\tFIELD_DEC:N:3:0\t"
    "TEXT:C:120:0\tZAHL_FORM:C:20:0\tTAB_STOP:L:1:0\tSPAT:N:7:2\tZEIT:N:7:2\tBRT:N:7:2\t"
    "HOT:N:7:2\tSPAF:N:7:2\tZEIF:N:7:2\tBRF:N:7:2\tHOF:N:7:2";

// One mask row in the text form.
struct Row {
    int pos = 0;
    std::string type, name;
    double len = 0, dec = 0;
    std::string text, zahlForm;
    bool tab = true;
    double spaT = 0, zeiT = 0, brT = 0, hoT = 0, spaF = 0, zeiF = 0, brF = 0, hoF = 0;
    bool deleted = false;

    std::string line() const {
        std::ostringstream o;
        auto num = [](double d) {
            std::ostringstream s;
            s << d;
            return s.str();
        };
        if (deleted) o << "*\t";
        o << pos << '\t' << type << '\t' << name << '\t' << num(len) << '\t' << num(dec) << '\t'
          << text << '\t' << zahlForm << '\t' << (tab ? "T" : "F");
        for (double d : {spaT, zeiT, brT, hoT, spaF, zeiF, brF, hoF}) o << '\t' << num(d);
        return o.str();
    }
};

// A row of a kind; the helpers below fill in the rest.
inline Row makeRow(int pos, std::string type, std::string name = {}, double len = 0, double dec = 0) {
    Row r;
    r.pos = pos;
    r.type = std::move(type);
    r.name = std::move(name);
    r.len = len;
    r.dec = dec;
    return r;
}

// Rows of the common kinds.
inline Row areaRow(int pos, double x, double y, double w, double h, std::string zahlForm = {},
                   std::string image = {}) {
    Row r = makeRow(pos, "A");
    r.spaT = x, r.zeiT = y, r.brT = w, r.hoT = h;
    r.zahlForm = std::move(zahlForm);
    r.text = std::move(image);
    return r;
}
inline Row getRow(int pos, std::string type, std::string field, double zeiT, double zeiF,
                  std::string label = "Feld", double len = 0, std::string picture = {}) {
    Row r = makeRow(pos, std::move(type), std::move(field), len);
    r.text = std::move(label);
    r.zahlForm = std::move(picture);
    r.spaT = 10, r.zeiT = zeiT, r.brT = 80, r.hoT = 20;
    r.spaF = 100, r.zeiF = zeiF, r.brF = 150, r.hoF = 20;
    return r;
}
inline Row buttonRow(int pos, std::string caption, std::string program, double zeiT = 1,
                     double x = 300) {
    Row r = makeRow(pos, "P", std::move(caption));
    r.text = std::move(program);
    r.spaT = x, r.zeiT = zeiT, r.brT = 90, r.hoT = 24;
    return r;
}
inline Row rectRow(int pos, std::string type, std::string text, double x, double y, double w, double h) {
    Row r = makeRow(pos, std::move(type));
    r.text = std::move(text);
    r.spaT = x, r.zeiT = y, r.brT = w, r.hoT = h;
    return r;
}
inline Row columnRow(int pos, std::string type, std::string field, double width, double dec,
                     std::string title) {
    Row r = makeRow(pos, std::move(type), std::move(field), width, dec);
    r.text = std::move(title);
    return r;
}
inline Row ruleRow(int pos, std::string type, std::string field, std::string text, bool tab = true) {
    Row r = makeRow(pos, std::move(type), std::move(field));
    r.text = std::move(text);
    r.tab = tab;
    return r;
}

// The data table of the tests: five customers, indexed by KZ in xkz.ntx.
inline const char* kCustomers =
    "NAME:C:20:0\tVORNAME:C:20:0\tBETRAG:N:10:2\tBETRAGEU:N:10:2\tDATUM:D:8:0\tAKTIV:L:1:0\t"
    "NOTIZ:M:10:0\tKZ:C:6:0\tUHR:N:5:2\tANZ:N:4:0\n"
    "#index xkz KZ\n"
    "Meier\tAnna\t100\t51.13\t20240131\tT\tErste Notiz\tA1\t9.3\t1\n"
    "Huber\tBernd\t-20\t-10.23\t20230615\tF\t\tB2\t14.15\t2\n"
    "Schmidt\tCarla\t0\t0\t\tF\t\tC3\t0\t3\n"
    "Wagner\tDora\t5\t2.56\t20200101\tT\t\tD4\t8\t4\n"
    "Koch\tEmil\t7\t3.58\t20210101\tF\t\tE5\t8\t5\n";

class MaskTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/zev_masks_XXXXXX";
        dir_ = ::mkdtemp(tmpl);
        char buf[PATH_MAX];
        old_ = ::getcwd(buf, sizeof buf) ? buf : "/";
        ASSERT_EQ(::chdir(dir_.c_str()), 0);
        xbp::ensureApp();
        rdd::installTableEngine();
        macro::registerStandardFunctions();
        gra::registerGraFunctions();
        editctl::registerEditControls();
        start::registerFunctions();
        registerMasks();
        resetSettings();
        settings().deleted = true;
        xbp::resetEventState();
        xbp::setDesktopSize({800, 600});
        rdd::workspace().closeAll();
        rdd::workspace().select(1);
    }
    void TearDown() override {
        xbp::ScriptedUser::uninstall();
        for (auto& w : windows_)
            if (w && !w->isDestroyed()) w->destroy();
        windows_.clear();
        rdd::workspace().closeAll();
        rdd::workspace().select(1);
        vars::releaseAll();
        xbp::resetEventState();
        [[maybe_unused]] int rc = ::chdir(old_.c_str());
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    const std::string& dir() const { return dir_; }

    // Writes tables through the data tool's text form: each entry is {name, text}.
    void makeTables(const std::vector<std::pair<std::string, std::string>>& tables) {
        const std::string src = dir_ + "/text";
        ::mkdir(src.c_str(), 0755);
        for (const auto& [name, text] : tables) {
            std::ofstream(src + "/" + name + ".txt") << text;
        }
        rdd::makeTablesFromText(src, dir_);
        std::error_code ec;
        std::filesystem::remove_all(src, ec);
    }
    void makeMask(const std::string& name, const std::vector<Row>& rows) {
        std::string text = std::string(kMaskStructure) + "\n";
        for (const Row& r : rows) text += r.line() + "\n";
        makeTables({{name, text}});
    }
    void makeCustomers() { makeTables({{"kunden", kCustomers}}); }

    // Opens the customers in work area 1 with their key index, on the first record.
    rdd::WorkArea& openCustomers(bool shared = false) {
        rdd::workspace().select(1);
        rdd::workspace().use(false, "kunden", "kunden", shared);
        rdd::WorkArea& wa = rdd::workspace().current();
        wa.orderListAdd("xkz");
        wa.setOrder(0);
        wa.goTop();
        return wa;
    }

    // A created dialog of 600 x 400 at {50, 50} bound to the current work area; its drawing
    // area holds the dialog in its cargo, as the screens do.
    OVDialogPtr makeDialog() {
        auto d = xbp::XbpPart::make<OVDialog>();
        d->init(Value(), Value(), xbp::pointValue({50, 50}), xbp::sizeValue({600, 400}));
        d->create();
        d->drawingArea()->cargo = Value(ObjectPtr(d));
        windows_.push_back(d);
        return d;
    }

    // Builds a mask over work area nA on the dialog's drawing area, the screen pattern's way
    // (BEArea starts with the drawing area), and adopts its edit controls.
    DialogFFPtr buildMask(const OVDialogPtr& dlg, const std::string& table, double from, double to,
                          int nA = 1, const Value& aPP = Value::array()) {
        auto m = std::make_shared<DialogFF>();
        const Value da(ObjectPtr(dlg->drawingArea()));
        Args args{da, Value(ObjectPtr(dlg)), Value(), Value(), aPP, Value(),
                  Value(25.0 * xbp::desktopSize().w / 800), Value(table), Value(from), Value(to),
                  Value(nA)};
        MaskArgs a = MaskArgs::from(args);
        m->INIT(a);
        m->BEArea = Value::array({da});
        m->BENr = 1;
        m->CREATE(a);
        for (const Value& c : m->editControls.arr()->items) dlg->addEditControl(c);
        return m;
    }

    // Runs an event loop like a screen's until a close event is read or the script is done.
    void runScript(xbp::ScriptedUser& script) {
        script.install();
        Value mp1, mp2;
        xbp::XbpPtr target;
        try {
            for (;;) {
                const int ev = xbp::AppEvent(mp1, mp2, target);
                if (target) target->handleEvent(ev, mp1, mp2);
                if (ev == xbp::xbeP_Close) break;
            }
        } catch (const xbp::ScriptExhausted&) {
        }
        xbp::ScriptedUser::uninstall();
    }

    static Value field(const char* name) {
        Value v;
        rdd::workspace().fieldGet(name, v);
        return v;
    }

    void keep(const xbp::XbpPtr& window) { windows_.push_back(window); }

private:
    std::string dir_, old_;
    std::vector<xbp::XbpPtr> windows_;
};

// Elements of an array value as parts.
inline xbp::XbpPtr partAt(const Value& list, size_t i1) { return xbp::partOf(list.at(i1)); }

// The text of the message box that is open (the captions of its text statics).
inline std::string openMessageText() {
    std::string text;
    std::function<void(const xbp::XbpPtr&)> walk = [&](const xbp::XbpPtr& p) {
        for (const auto& c : p->childList()) {
            if (auto s = std::dynamic_pointer_cast<xbp::XbpStatic>(c); s && s->caption().isChar())
                text += s->caption().str();
            walk(c);
        }
    };
    if (xbp::XbpPtr top = xbp::modalTop()) walk(top);
    return text;
}

}  // namespace zev::masks::test
