#include "invoicing/article_picker.h"

#include "invoicing/common.h"
#include "invoicing/line_rewrite.h"
#include "invoicing/running_sums.h"
#include "masks/ovdialog.h"
#include "masks/pick_list.h"
#include "platform/base/settings.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/block.h"
#include "platform/rt/vars.h"
#include "platform/xbp/appbrowse.h"
#include "platform/xbp/events.h"
#include "platform/xbp/keys.h"
#include "platform/xbp/xbpdialog.h"
#include "platform/xbp/xbpsle.h"

namespace zev::invoicing {

using namespace zev::xbp;

namespace {

// The invoice number the selector gives a line: "R" the main invoice, a number above 0 that
// invoice, anything else keeps the line's own.
void takeInvoiceNumber(rdd::WorkArea& line) {
    Value sel = vars::get("oSleR");
    auto sle = sel.isObject() ? std::dynamic_pointer_cast<XbpSLE>(sel.obj()) : nullptr;
    if (!sle) return;
    const std::string text = upperText(sle->editBuffer());
    if (text == "R") setField(line, "rn", Value(" "));
    else if (textValue(text) > 0) setField(line, "rn", Value(text));
}

// The second description of the article goes into the following line: a blank line is
// appended at the end, or inserted before a following line that has a description.
void secondLine(const std::string& cAuf, int nA, const std::string& secondText) {
    rdd::WorkArea& line = area(nA);
    const Value kennz = field(line, "kennz");
    const Value rn = field(line, "rn");
    line.skip(1);
    if (line.eof()) line.append();
    else if (!rtrim(fieldText(line, varText("bezeichZ1"))).empty()) R3TSatzEinfg();
    if (nA == kInvoiceCopy) R3TSummenVor(nA);
    setField(line, varText("bezeichZ1"), Value(secondText));
    setField(line, "auftrnr", Value(textValue(cAuf)));
    setField(line, "kennz", kennz);
    setField(line, "rn", rn);
    setField(line, "zeile", Value(lineNumberText(line.recNo())));
    if (nA == kInvoiceCopy) R3TSummenNach(nA);
    line.skip(-1);
}

}  // namespace

void fillLine(const std::string& cAuf, int nA) {
    rdd::WorkArea& line = area(nA);
    rdd::WorkArea& art = area(kArticles);
    if (nA == kInvoiceCopy) R3TSummenVor(nA);
    setField(line, "auftrnr", Value(textValue(cAuf)));
    setField(line, "zeile", Value(lineNumberText(line.recNo())));
    setField(line, "kennz", field(art, "ausg"));
    setField(line, "mwst_schl", field(art, "mwst_schl"));
    setField(line, "zugr_z_st", field(art, "art_lei"));
    setField(line, varText("bezeichZ1"), field(art, varText("bezZ1")));
    setField(line, varText("b_g"), field(art, varText("v_p_s")));
    setField(line, varText("b_gh"), field(art, varText("v_p_sh")));
    takeInvoiceNumber(line);
    if (nA == kInvoiceCopy) R3TSummenNach(nA);
    const std::string second = fieldText(art, varText("bezZ2"));
    if (varNum("nBezZeil") == 2 && !rtrim(second).empty()) secondLine(cAuf, nA, second);
}

void RZeileSpeichern(const std::string& cAuf) {
    rdd::WorkArea& cur = rdd::workspace().current();
    cur.notifier().suspend();
    fillLine(cAuf, cur.number());
    rdd::workspace().current().notifier().resume();
}

namespace {

std::shared_ptr<masks::OVDialog> pickerWindow(const Value& oDlg1, double nV) {
    auto dlg = XbpPart::make<masks::OVDialog>();
    dlg->init(obj(AppDesktop()), ownerOf(oDlg1), pointValue({10, 10}),
              sizeValue({scaled(740, nV), scaled(460, nV)}), Value(), Value(false));
    dlg->taskList = true;
    dlg->title = Value("Artikel/Leistung auswählen"_cp);
    dlg->maxButton = false;
    dlg->moveWithOwner = false;
    dlg->create();
    dlg->drawingArea()->setColorBG(Value(12));
    dlg->drawingArea()->cargo = obj(dlg);
    return dlg;
}

Value columnPP(const Value& nColor, const std::string& heading) {
    std::vector<Value> pp;
    if (nColor.isNum()) pp.push_back(Value::array({Value(2), nColor}));
    pp.push_back(Value::array({Value(XBP_PP_FIELDDEF_HEADING), Value(heading)}));
    return Value::array(std::move(pp));
}

void stepSeries(bool forward) {
    rdd::WorkArea& serie = area(kSeries);
    if (!serie.used()) return;
    if (forward) {
        if (!serie.eof()) serie.skip(1);
    } else if (!serie.bof()) {
        serie.skip(-1);
    }
    const std::string art = serie.eof() ? std::string() : fieldText(serie, "art");
    area(kArticles).seek(Value(art), settings().softSeek);
}

}  // namespace

int RechBSuch(const std::string& cAuf, const std::string& cArt, const Value& oDlg1, const Value& nFontR,
              const Value& nColor, const Value& nA, const std::string& cSuchfeld) {
    pickArticle(cAuf, cArt, oDlg1, nFontR, nColor, nA, cSuchfeld);
    return 0;
}

bool pickArticle(const std::string& cAuf, const std::string& cArt, const Value& oDlg1, const Value& nFontR,
                 const Value& nColor, const Value& nAArg, const std::string& cSuchfeld) {
    const double nV = scaleFactor();
    const int nOldArea = rdd::workspace().currentArea();
    const int nA = nAArg.isNum() ? static_cast<int>(nAArg.n()) : nOldArea;
    PrivateFrame frame;
    VarCell oCB = frame.declare("oCB");
    area(nA).notifier().suspend();
    selectArea(kArticles);
    rdd::WorkArea& art = area(kArticles);
    const std::string search = rtrim(cSuchfeld);
    if (!search.empty()) {
        const std::string descField = varText("bezZ1");
        art.setFilter(makeBlock([descField, search](Args&) {
                          return Value(fieldText(area(kArticles), descField).find(search) != std::string::npos);
                      }),
                      "");
        art.goTop();
    } else {
        art.seek(Value(cArt), settings().softSeek);
    }
    XbpPtr focusBefore = focusPart();
    auto dlg = pickerWindow(oDlg1, nV);
    *oCB = obj(dlg->drawingArea());
    bool cancelled = false;
    {
        auto list = XbpPart::make<AppBrowse>();
        Value pp = nFontR.isChar() ? Value::array({Value::array({Value(XBP_PP_COMPOUNDNAME), nFontR})}) : Value();
        list->setup(dlg->drawingArea(), "TOP", 100, 100, pp);
        list->fieldDef("ART_LEI", Value(), false, 0, columnPP(nColor, "Art-Nr."));
        list->fieldDef(varText("bezZ1"), Value(), false, static_cast<int>(varNum("nBezWb1")),
                       columnPP(nColor, "Leistung (Zeile1)"));
        if (varNum("nBezZeil") == 2)
            list->fieldDef(varText("bezZ2"), Value(), false, static_cast<int>(varNum("nBezWb2")),
                           columnPP(nColor, "Leistung (Zeile2)"));
        list->fieldDef(varText("v_p_s"), Value(), false, 0, columnPP(nColor, "Preis/" + varText("w_g")));
        list->fieldDef("AUSG", Value(), false, 0, columnPP(nColor, "K"));
        list->display();
        dlg->setModalState(XBP_DISP_APPMODAL);
        dlg->show();
        SetAppFocus(list);
        cancelled = !masks::runPickLoop(dlg, [](int key) {
            if (key == xbeK_F5 || key == xbeK_F6) stepSeries(key == xbeK_F6);
        });
        dlg->setModalState(XBP_DISP_MODELESS);
        dlg->destroy();
    }
    if (focusBefore && !focusBefore->isDestroyed()) SetAppFocus(focusBefore);
    art.clearFilter();
    selectArea(nOldArea);
    // A pick on no article (empty search result, series article not found) keeps the line.
    const bool filled = !cancelled && !art.eof();
    if (filled) fillLine(cAuf, nA);
    selectArea(nOldArea);
    area(nA).notifier().resume();
    area(nA).skip(0);
    return filled;
}

}  // namespace zev::invoicing
