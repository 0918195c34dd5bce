#include "insurance/mask_contract.h"

#include <vector>

#include "masks/mask_order.h"
#include "masks/mask_row.h"
#include "masks/mask_table.h"
#include "masks/value_util.h"
#include "platform/base/cp850.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/vars.h"
#include "platform/xbp/dialogs.h"

namespace zev::insurance {

using namespace zev::literals;

std::string maskShortcomings(const std::string& cFF) {
    const std::string paid = upper(masks::rtrim(masks::textArg(vars::get("b_b_g"))));
    int buttons = 0;
    bool code = false, name = false, amount = false, list = false, listAt300 = false;
    const int remembered = rdd::workspace().currentArea();
    {
        masks::MaskTable table(cFF, "sv");
        for (int recNo : masks::buildOrder(table.rows(), 0, 399)) {
            table.goTo(recNo);
            const masks::MaskRow r = masks::readCurrentRow();
            // The rows each form builds: the screen 0 to 299, the insurer list 300 to 399, the
            // lower bound excluded, so that rows 0 and 300 belong to neither.
            if (!masks::inRange(r.fieldPos, 0, 299)) {
                if (r.code() == masks::RowCode::Browse) {
                    list = list || masks::inRange(r.fieldPos, 300, 399);
                    listAt300 = listAt300 || r.fieldPos == 300;
                }
                continue;
            }
            if (r.code() == masks::RowCode::Button) ++buttons;
            if (r.code() != masks::RowCode::Get) continue;
            const std::string f = upper(masks::resolveFieldName(r.fieldName));
            code = code || f == "VERSKZ";
            name = name || f == "NAME1";
            amount = amount || (!paid.empty() && f == paid);
        }
    }
    rdd::workspace().select(remembered);
    std::vector<std::string> missing;
    if (buttons < 9) missing.push_back("weniger als neun Schaltflächen"_cp);
    if (!code) missing.push_back("kein Eingabefeld für VERSKZ"_cp);
    if (!name) missing.push_back("kein Eingabefeld für NAME1"_cp);
    if (!amount) missing.push_back("kein Eingabefeld für den Zahlbetrag"_cp);
    if (!list)
        missing.push_back(listAt300 ? "die Liste steht in Zeile 300, die Suchliste wird aus den Zeilen 301-399 gebaut"_cp
                                    : "keine Liste in den Zeilen 301-399"_cp);
    std::string out;
    for (const std::string& m : missing) out += (out.empty() ? "" : ", ") + m;
    return out;
}

bool checkMask(const std::string& cFF) {
    const std::string lacks = maskShortcomings(cFF);
    if (lacks.empty()) return true;
    xbp::MsgBox("Die Maske "_cp + cFF + " ist unvollständig: "_cp + lacks + ".");
    return false;
}

}  // namespace zev::insurance
