#include "platform/rdd/ntx_key.h"

namespace zev::rdd {

std::string ntxNumericKey(std::string_view text) {
    std::string k(text);
    bool negative = false;
    for (char& c : k) {
        if (c == ' ') c = '0';
        else if (c == '-') {
            c = '0';
            negative = true;
        }
    }
    if (negative)
        for (char& c : k)
            if (c >= '0' && c <= '9') c = static_cast<char>(0x2C - (c - '0'));
    return k;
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
