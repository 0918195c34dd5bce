// MemoRead, MemoWrit, File, FErase: plain files in the working directory, by base name.
#include <fnmatch.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/macro/stdfn.h"
#include "platform/macro/stdlib.h"
#include "platform/rt/object.h"

namespace zev::macro {

namespace fs = std::filesystem;

namespace {

std::string baseName(std::string_view name) {
    size_t slash = name.find_last_of("/\\:");
    return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

bool hasWildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

bool anyMatch(const std::string& pattern) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(".", ec)) {
        if (!e.is_regular_file(ec)) continue;
        if (fnmatch(pattern.c_str(), e.path().filename().c_str(), FNM_CASEFOLD) == 0) return true;
    }
    return false;
}

std::string readFile(const std::string& name) {
    std::ifstream f(name, std::ios::binary);
    if (!f) return {};
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

bool writeFile(const std::string& name, const std::string& text) {
    std::ofstream f(name, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f.write(text.data(), static_cast<std::streamsize>(text.size()));
    return static_cast<bool>(f.flush());
}

}  // namespace

std::string workingFileName(std::string_view name) {
    std::string base = baseName(name);
    while (!base.empty() && base.back() == ' ') base.pop_back();
    if (base.empty() || base == "." || base == "..") return {};
    std::error_code ec;
    if (fs::exists(base, ec)) return base;
    std::string wanted = upperName(base);
    for (const auto& e : fs::directory_iterator(".", ec)) {
        std::string entry = e.path().filename().string();
        if (upperName(entry) == wanted) return entry;
    }
    return base;
}

namespace stdfn {

void registerFileFunctions() {
    def("MemoRead", [](Args& a) {
        std::string name = a[0].isChar() ? workingFileName(a[0].str()) : std::string();
        return Value(name.empty() ? std::string() : readFile(name));
    });
    def("MemoWrit", [](Args& a) {
        std::string name = a[0].isChar() ? workingFileName(a[0].str()) : std::string();
        return Value(!name.empty() && writeFile(name, a[1].isChar() ? a[1].str() : std::string()));
    });
    def("File", [](Args& a) {
        if (!a[0].isChar()) return Value(false);
        std::string base = baseName(a[0].str());
        if (hasWildcard(base)) return Value(anyMatch(base));
        std::string name = workingFileName(base);
        std::error_code ec;
        return Value(!name.empty() && fs::is_regular_file(name, ec));
    });
    def("FErase", [](Args& a) {
        std::string name = a[0].isChar() ? workingFileName(a[0].str()) : std::string();
        std::error_code ec;
        bool ok = !name.empty() && fs::is_regular_file(name, ec) && fs::remove(name, ec);
        return Value(ok ? 0 : -1);
    });
}

}  // namespace stdfn
}  // namespace zev::macro
