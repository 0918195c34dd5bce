#include "platform/rdd/file_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "platform/base/cp850.h"
#include "platform/rdd/rdd_error.h"
#include "platform/rt/error.h"

namespace zev::rdd {

using namespace zev::literals;

namespace {

std::string normalise(std::string_view name) {
    std::string s(name);
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

// Splits "dir/file" into "dir/" and "file" (directory part keeps its slash).
std::pair<std::string, std::string> split(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return {"", path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

std::vector<std::string> caseVariants(const std::string& dir, const std::string& file) {
    std::vector<std::string> found;
    std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.empty() ? "." : dir.c_str()), ::closedir);
    if (!d) return found;
    while (dirent* e = ::readdir(d.get())) {
        if (sameNameIgnoringCase(e->d_name, file) && exists(dir + e->d_name))
            found.push_back(dir + e->d_name);
    }
    return found;
}

}  // namespace

bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

std::string withDefaultExtension(std::string_view name, std::string_view ext) {
    std::string s = normalise(name);
    auto [dir, file] = split(s);
    if (file.find('.') == std::string::npos) s += ext;
    return s;
}

std::optional<std::string> findFile(std::string_view name, std::string_view ext) {
    std::string path = withDefaultExtension(name, ext);
    if (exists(path)) return path;
    auto [dir, file] = split(path);
    std::vector<std::string> found = caseVariants(dir, file);
    if (found.empty()) return std::nullopt;
    if (found.size() > 1)
        fail(EG_OPEN, 1001, "Dateiname mehrdeutig (mehrere Schreibweisen)", path);
    return found.front();
}

std::string targetFile(std::string_view name, std::string_view ext) {
    if (auto f = findFile(name, ext)) return *f;
    return withDefaultExtension(name, ext);
}

std::string siblingFile(std::string_view path, std::string_view ext) {
    std::string s = normalise(path);
    auto [dir, file] = split(s);
    if (auto dot = file.rfind('.'); dot != std::string::npos) file.resize(dot);
    return targetFile(dir + file, ext);
}

std::string bareName(std::string_view name, const std::string& operation) {
    std::string s(name);
    if (auto cut = s.find_last_of("/\\:"); cut != std::string::npos) s.erase(0, cut + 1);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    if (s.empty() || s == "." || s == "..")
        fail(EG_ARG, 1001, "Kein gültiger Dateiname"_cp, std::string(name), 0, operation);
    return s;
}

bool outsideWorkingDir(std::string_view name) {
    namespace fs = std::filesystem;
    auto [dir, file] = split(normalise(name));
    if (dir.empty()) return false;
    std::error_code ec, ec2;
    const fs::path there = fs::weakly_canonical(dir, ec), here = fs::current_path(ec2);
    return ec || ec2 || there != here;
}

std::string baseName(std::string_view path) {
    auto [dir, file] = split(normalise(path));
    if (auto dot = file.rfind('.'); dot != std::string::npos) file.resize(dot);
    return file;
}

}  // namespace zev::rdd
