#include "platform/rdd/ntx_key.h"

namespace zev::rdd {

std::string ntxNumericKey(std::string_view text) {
    std::string k(text);
    ntxNumericKeyInPlace(k.data(), k.size());
    return k;
}

void ntxNumericKeyInPlace(char* k, size_t n) {
    bool negative = false;
    for (size_t i = 0; i < n; ++i) {
        if (k[i] == ' ') k[i] = '0';
        else if (k[i] == '-') {
            k[i] = '0';
            negative = true;
        }
    }
    if (negative)
        for (size_t i = 0; i < n; ++i)
            if (k[i] >= '0' && k[i] <= '9') k[i] = static_cast<char>(0x2C - (k[i] - '0'));
}

std::string ntxNumericText(std::string_view key) {
    std::string t(key);
    bool negative = false;
    for (char c : t)
        if (c >= 0x23 && c <= 0x2C && c != '.' && c != '-') negative = true;
    if (negative)
        for (char& c : t)
            if (c >= 0x23 && c <= 0x2C) c = static_cast<char>('0' + (0x2C - c));
    size_t i = 0;
    while (i + 1 < t.size() && t[i] == '0' && t[i + 1] != '.') ++i;
    t = t.substr(i);
    return negative ? "-" + t : t;
}

}  // namespace zev::rdd
