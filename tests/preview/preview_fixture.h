// Fixture of the preview tests: a temporary working directory, the engine and the GUI
// classes registered, an 800 x 600 offscreen desktop, the preview switches on, and a small
// stand-in renderer that records one segment per page with the page's texts (the sheet
// layout itself is tested with the sheet printing).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "editctl/editctl.h"
#include "masks/masks.h"
#include "platform/base/settings.h"
#include "platform/gra/gra_api.h"
#include "platform/gra/printer.h"
#include "platform/gra/recorder.h"
#include "platform/macro/macro.h"
#include "platform/macro/stdlib.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/block.h"
#include "platform/rt/functions.h"
#include "platform/rt/vars.h"
#include "platform/xbp/events.h"
#include "platform/xbp/scripted.h"
#include "platform/xbp/xbpdialog.h"
#include "preview/blattfa.h"
#include "preview/preview.h"
#include "preview/xbppreview.h"
#include "start/start_functions.h"

namespace zev::preview::test {

// A sheet row of ten values.
inline Value row(const std::string& seite, const std::string& na, const std::string& prompt,
                 const std::string& text, double tfont, const std::string& bereich, const std::string& feld,
                 double ffont, double zeile, double spalte) {
    return Value::array({Value(seite), Value(na), Value(prompt), Value(text), Value(tfont), Value(bereich),
                         Value(feld), Value(ffont), Value(zeile), Value(spalte)});
}

inline Value rows(std::vector<Value> r) { return Value::array(std::move(r)); }

class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/zev_preview_XXXXXX";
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
        masks::registerMasks();
        preview::registerFunctions();
        resetSettings();
        xbp::resetEventState();
        xbp::setDesktopSize({800, 600});
        rdd::workspace().closeAll();
        rdd::workspace().select(1);
        gra::PrinterSystem::setSystemPrintersForTest(std::vector<std::string>{});
        gra::PrinterSystem::setPdfDirectory(dir_);
        vars::assign("lVor", Value(true));
        vars::assign("lVorH", Value(true));
        vars::assign("cBriefKopf", Value("n"));
        pages = 3;
        renders.clear();
        recorder.install();
    }
    void TearDown() override {
        recorder.uninstall();
        xbp::ScriptedUser::uninstall();
        for (auto& w : windows_)
            if (w && !w->isDestroyed()) w->destroy();
        windows_.clear();
        gra::PrinterSystem::setRecordingDefault(false);
        gra::PrinterSystem::setSystemPrintersForTest(std::nullopt);
        gra::PrinterSystem::setPdfDirectory({});
        rdd::workspace().closeAll();
        rdd::workspace().select(1);
        vars::releaseAll();
        xbp::resetEventState();
        [[maybe_unused]] int rc = ::chdir(old_.c_str());
        if (!::testing::Test::HasFailure()) std::system(("rm -rf '" + dir_ + "'").c_str());
        else std::fprintf(stderr, "working directory kept: %s\n", dir_.c_str());
    }

    // The stand-in renderer: `pages` pages, page p holding the text "Seite p" and the texts
    // of the text rows of aBlatt. Counts its calls per presentation space.
    Value renderer() {
        return makeBlock([this](Args& a) {
            auto ps = gra::presSpaceOf(a[0]);
            renders.push_back(ps.get());
            Value segs = a[3];
            if (!segs.isArray()) segs = Value::array();
            segs.arr()->items.clear();
            ps->setDrawMode(gra::GRA_DM_RETAIN);
            for (int p = 1; p <= pages; ++p) {
                const int id = ps->segOpen();
                ps->stringAt({100, 2000.0 - p}, "Seite " + std::to_string(p));
                if (p == 1 && a[4].isArray())
                    for (const Value& r : a[4].arr()->items)
                        if (r.at(2).isChar() && r.at(2).str() == "t") ps->stringAt({100, 1500}, r.at(4).str());
                ps->segClose();
                segs.arr()->items.push_back(Value(id));
            }
            ps->setDrawMode(gra::GRA_DM_DRAWANDRETAIN);
            return segs;
        });
    }

    // A top-level dialog (destroyed at the end of the test) to hold the controls.
    std::shared_ptr<xbp::XbpDialog> window(xbp::XbpSize size = {770, 570}) {
        auto d = xbp::XbpPart::make<xbp::XbpDialog>();
        d->init(Value(ObjectPtr(xbp::AppDesktop())), Value(), xbp::pointValue({10, 30}), xbp::sizeValue(size));
        d->create();
        windows_.push_back(d);
        return d;
    }
    Value areaOf(const std::shared_ptr<xbp::XbpDialog>& d) { return Value(ObjectPtr(d->drawingArea())); }

    // A created preview control at the left of a window.
    XbpPreviewPtr makeControl(xbp::XbpSize size = {385, 570}) {
        auto w = window();
        auto c = xbp::XbpPart::make<XbpPreview>();
        c->init(areaOf(w), Value(), xbp::pointValue({0, 0}), xbp::sizeValue(size));
        c->drawBlock = renderer();
        c->create();
        return c;
    }

    // Texts drawn on a printer document.
    std::vector<gra::RecordedItem> printed(gra::RecordedItem::Kind kind = gra::RecordedItem::Text) const {
        std::vector<gra::RecordedItem> out;
        for (const auto& r : recorder.items)
            if (r.kind == kind && r.device != "window") out.push_back(r);
        return out;
    }

    const std::string& dir() const { return dir_; }

    int pages = 3;
    std::vector<const gra::XbpPresSpace*> renders;
    gra::Recorder recorder;

private:
    std::string dir_, old_;
    std::vector<std::shared_ptr<xbp::XbpDialog>> windows_;
};

}  // namespace zev::preview::test
