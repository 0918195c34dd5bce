#include "start/currency_names.h"

#include "platform/rt/vars.h"

namespace zev::start {

const std::vector<CurrencyPair>& currencyPairs() {
    static const std::vector<CurrencyPair> pairs = {
        {"w_g", "w_gh", "DM ", "EUR"},
        {"vb_g", "vb_gh", "vbetrag", "vbetrageu"},
        {"b_g", "b_gh", "betrag", "betrageu"},
        {"b_b_g", "b_b_gh", "bez_betrag", "bez_betreu"},
        {"p_b_g", "p_b_gh", "pol_betrag", "pol_betreu"},
        {"p_s", "p_sh", "preis", "preiseu"},
        {"e_p_s", "e_p_sh", "ek_preis", "ek_preiseu"},
        {"v_p_s", "v_p_sh", "vk_preis", "vk_preiseu"},
        {"e_p", "e_ph", "ekp", "ekpeu"},
        {"v_p", "v_ph", "vk_pr", "vk_preu"},
        {"u_z", "u_zh", "umsatz", "umsatzeu"},
        {"e_n", "e_nh", "einn", "einneu"},
        {"a_g", "a_gh", "ausg", "ausgeu"},
        {"p_m", "p_mh", "provdm", "provdmeu"},
        {"r_b_0", "r_b_0h", "rechbetr0", "rechbtr0eu"},
        {"r_b_1", "r_b_1h", "rechbetr1", "rechbtr1eu"},
        {"r_b_2", "r_b_2h", "rechbetr2", "rechbtr2eu"},
        {"r_b_3", "r_b_3h", "rechbetr3", "rechbtr3eu"},
        {"r_s", "r_sh", "rechsum", "rechsumeu"},
        {"v_m", "v_mh", "vers_sum", "vers_sumeu"},
        {"t_l", "t_lh", "total", "totaleu"},
    };
    return pairs;
}

void bindCurrencyFieldNames(const std::string& xdmeu) {
    bool dmLeads = xdmeu.starts_with("D");
    for (const CurrencyPair& p : currencyPairs()) {
        vars::assign(p.plain, Value(dmLeads ? p.dmName : p.eurName));
        vars::assign(p.twin, Value(dmLeads ? p.eurName : p.dmName));
    }
}

}  // namespace zev::start
