// The class descriptors of the preview classes: their members and methods for run-time
// expressions.
#include "masks/value_util.h"
#include "preview/blattfa.h"
#include "preview/xbppreview.h"

namespace zev::preview {

namespace {

const char* const kColumnNames[kRowCols] = {"aSeite", "aNa", "aPrompt", "aText", "aTFont",
                                            "aBereich", "aFeld", "aFFont", "aZei", "aSpa"};

template <class T>
Value objectOrNil(const std::shared_ptr<T>& p) {
    return p ? Value(ObjectPtr(p)) : Value();
}

XbpPreview& P(Object& o) { return static_cast<XbpPreview&>(o); }
BlattFA& B(Object& o) { return static_cast<BlattFA&>(o); }

void intMember(ClassDesc& c, const char* name, int BlattFA::*field) {
    c.member(name, [field](Object& o) { return Value(B(o).*field); },
             [field](Object& o, const Value& v) { B(o).*field = masks::intArg(v); });
}

}  // namespace

const ClassDesc& XbpPreview::desc() {
    static const ClassDesc d = [] {
        ClassDesc c("XbpPreview", {&XbpStatic::desc()});
        c.member("hScroll", [](Object& o) { return objectOrNil(P(o).hScroll()); }, {}, Access::ReadOnly);
        c.member("vScroll", [](Object& o) { return objectOrNil(P(o).vScroll()); }, {}, Access::ReadOnly);
        c.member("oPagePos", [](Object& o) { return objectOrNil(P(o).oPagePos); });
        c.member("oNextPage", [](Object& o) { return objectOrNil(P(o).oNextPage); });
        c.member("oPrevPage", [](Object& o) { return objectOrNil(P(o).oPrevPage); });
        c.member("oZoomG", [](Object& o) { return objectOrNil(P(o).oZoomG); });
        c.member("oZoomK", [](Object& o) { return objectOrNil(P(o).oZoomK); });
        c.var("drawBlock", &XbpPreview::drawBlock);
        c.member("printer", [](Object& o) { return objectOrNil(P(o).printer); });
        c.member("zoomFactor", [](Object& o) { return Value(P(o).zoomFactor()); });
        c.var("segments", &XbpPreview::segments);
        c.var("segmentsP", &XbpPreview::segmentsP);
        c.member("oParameter", [](Object& o) { return objectOrNil(P(o).oParameter); },
                 [](Object& o, const Value& v) {
                     P(o).oParameter = v.isObject() ? std::dynamic_pointer_cast<BlattFA>(v.obj()) : nullptr;
                 });
        c.var("oDaten1", &XbpPreview::oDaten1);
        c.var("aBlatt", &XbpPreview::aBlatt);
        c.var("aParam", &XbpPreview::aParam);
        c.var("cCP", &XbpPreview::cCP);
        c.var("aSchrift", &XbpPreview::aSchrift);
        c.method("init", [](Object& o, Args& a) {
            P(o).init(a[0], a[1], a[2], a[3], a[4], a[5]);
            return Value(o.self());
        });
        c.method("create", [](Object& o, Args& a) {
            P(o).create(a[0], a[1], a[2], a[3], a[4], a[5]);
            return Value(o.self());
        });
        c.method("destroy", [](Object& o, Args&) {
            P(o).destroy();
            return Value(o.self());
        });
        c.method("setSize", [](Object& o, Args& a) {
            const xbp::XbpSize s = P(o).layoutSize(xbp::sizeOf(a[0]));
            if (a[0].isArray() && a[0].size() >= 2) a[0].arr()->items[1] = Value(s.h);
            return Value(o.self());
        });
        c.method("hScroll", [](Object& o, Args& a) {
            if (a.count() == 0) return objectOrNil(P(o).hScroll());
            P(o).hScroll(a[0], a[1]);
            return Value(o.self());
        });
        c.method("vScroll", [](Object& o, Args& a) {
            if (a.count() == 0) return objectOrNil(P(o).vScroll());
            P(o).vScroll(a[0], a[1]);
            return Value(o.self());
        });
        c.method("zoom", [](Object& o, Args& a) {
            P(o).zoom(a[0]);
            return Value(o.self());
        });
        c.method("presSpace", [](Object& o, Args&) { return objectOrNil(P(o).presSpace()); });
        c.method("font", [](Object& o, Args&) { return P(o).font(); });
        c.method("setViewPort", [](Object& o, Args& a) { return P(o).setViewPort(a[0]); });
        c.method("drawPage", [](Object& o, Args& a) {
            P(o).drawPage(a[0]);
            return Value(o.self());
        });
        c.method("print", [](Object& o, Args& a) {
            P(o).print(a[0]);
            return Value(o.self());
        });
        c.method("printPage", [](Object& o, Args& a) {
            P(o).printPage(a[0]);
            return Value(o.self());
        });
        c.method("numPages", [](Object& o, Args&) { return Value(P(o).numPages()); });
        c.method("pageNo", [](Object& o, Args&) { return Value(P(o).pageNo()); });
        c.method("drawNextPage", [](Object& o, Args&) {
            P(o).drawNextPage();
            return Value(o.self());
        });
        c.method("drawPrevPage", [](Object& o, Args&) {
            P(o).drawPrevPage();
            return Value(o.self());
        });
        c.method("UPDATE", [](Object& o, Args& a) {
            P(o).UPDATE(a[0]);
            return Value(o.self());
        });
        c.method("ParUpdate", [](Object& o, Args& a) {
            P(o).ParUpdate(a[0]);
            return Value(o.self());
        });
        return c;
    }();
    return d;
}

const ClassDesc& BlattFA::desc() {
    static const ClassDesc d = [] {
        ClassDesc c("BlattFA");
        c.var("editControls", &BlattFA::editControls);
        intMember(c, "LeditC", &BlattFA::LeditC);
        c.var("BEArea", &BlattFA::BEArea);
        intMember(c, "BENr", &BlattFA::BENr);
        c.var("GruppenBox", &BlattFA::GruppenBox);
        intMember(c, "GBNr", &BlattFA::GBNr);
        c.var("TextZeile", &BlattFA::TextZeile);
        intMember(c, "TZNr", &BlattFA::TZNr);
        c.var("DruckKnopf", &BlattFA::DruckKnopf);
        intMember(c, "DKNr", &BlattFA::DKNr);
        c.var("SingleZeile", &BlattFA::SingleZeile);
        intMember(c, "SZNr", &BlattFA::SZNr);
        c.var("aBlatt", &BlattFA::aBlatt);
        c.var("aBlattZ", &BlattFA::aBlattZ);
        c.var("aParam", &BlattFA::aParam);
        c.var("Vorschau", &BlattFA::Vorschau);
        for (int k = 0; k < kRowCols; ++k) {
            c.member(kColumnNames[k], [k](Object& o) { return B(o).col[k]; },
                     [k](Object& o, const Value& v) { B(o).col[k] = v; });
            c.member(std::string(kColumnNames[k]) + "P", [k](Object& o) { return B(o).colP[k]; },
                     [k](Object& o, const Value& v) { B(o).colP[k] = v; });
        }
        c.member("keyControls", [](Object& o) { return B(o).keyControls(); }, {}, Access::Protected);
        c.member("appendControls", [](Object& o) { return B(o).appendControls(); }, {}, Access::Protected);
        c.member("keyboardBlock", [](Object& o) { return B(o).keyboardBlock(); }, {}, Access::Protected);
        c.method("INIT", [](Object& o, Args& a) {
            B(o).INIT(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]);
            return Value(o.self());
        });
        c.method("CREATE", [](Object& o, Args& a) {
            B(o).CREATE(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
            return Value(o.self());
        });
        c.method("destroy", [](Object& o, Args& a) {
            B(o).destroy(a[0]);
            return Value(o.self());
        });
        c.method("addEditControl", [](Object& o, Args& a) {
            B(o).addEditControl(a[0]);
            return Value(o.self());
        });
        c.method("addAppendControl", [](Object& o, Args& a) {
            B(o).addAppendControl(a[0]);
            return Value(o.self());
        });
        c.method("addKeyControl", [](Object& o, Args& a) {
            B(o).addKeyControl(a[0]);
            return Value(o.self());
        });
        return c;
    }();
    return d;
}

}  // namespace zev::preview
