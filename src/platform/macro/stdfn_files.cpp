// MemoRead, MemoWrit, File, FErase, Directory: plain files in the working directory, by
// base name.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/base/cp850.h"
#include "platform/base/dates.h"
#include "platform/base/program_files.h"
#include "platform/macro/stdfn.h"
#include "platform/macro/stdlib.h"
#include "platform/rt/object.h"
#include "platform/rt/error.h"
#include "platform/rt/read_only.h"

namespace zev::macro {

using namespace zev::literals;

namespace fs = std::filesystem;

namespace {

std::string baseName(std::string_view name) {
    size_t slash = name.find_last_of("/\\:");
    return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

bool hasWildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

// "*" and "?" over names already upper-cased.
bool globMatch(std::string_view p, std::string_view n) {
    size_t pi = 0, ni = 0, star = std::string_view::npos, resume = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == '?' || p[pi] == n[ni])) {
            ++pi;
            ++ni;
        } else if (pi < p.size() && p[pi] == '*') {
            star = pi++;
            resume = ni;
        } else if (star != std::string_view::npos) {
            pi = star + 1;
            ni = ++resume;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*') ++pi;
    return pi == p.size();
}

std::string readFile(const std::string& name) {
    std::ifstream f(name, std::ios::binary);
    if (!f) return {};
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Text into a file of the working directory: opened without following a link, and written
// only when it is a plain file of one name (what the file rule allowed just before).
bool writeFile(const std::string& name, const std::string& text) {
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 && ::ftruncate(fd, 0) == 0;
    for (size_t done = 0; ok && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    return ::close(fd) == 0 && ok;
}

// One row of Directory(): {cName, nSize, dDate, cTime, cAttr}.
Value directoryRow(const std::string& name, const struct stat& st, bool isDir) {
    std::tm t{};
    const time_t mtime = st.st_mtime;
    localtime_r(&mtime, &t);
    char hms[9];
    std::snprintf(hms, sizeof hms, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
    return Value::array({Value(name), Value::numComputed(isDir ? 0.0 : static_cast<double>(st.st_size), 0),
                         Value::date(makeDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday)), Value(std::string(hms)),
                         Value(isDir ? "D" : "A")});
}

// Directory([cPattern][, cAttributes]): the entries of the working directory whose names
// match the pattern (base name only; default every file), sorted by name without regard
// to case. Files always; directories with "D" among the attributes; names beginning with
// "." only with "H".
Value directory(const std::string& pattern, const std::string& attributes) {
    std::string pat = baseName(pattern);
    while (!pat.empty() && pat.back() == ' ') pat.pop_back();
    if (pat.empty()) pat = "*";
    const std::string attrs = upperName(attributes);
    const bool withDirs = attrs.find('D') != std::string::npos;
    const bool withHidden = attrs.find('H') != std::string::npos;
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(".", ec)) {
        std::string name = e.path().filename().string();
        if (!withHidden && name.front() == '.') continue;
        if (wildcardMatch(pat, name)) names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::string ua = upperName(a), ub = upperName(b);
        return ua != ub ? ua < ub : a < b;
    });
    std::vector<Value> rows;
    for (const std::string& name : names) {
        struct stat st {};
        if (::stat(name.c_str(), &st) != 0) continue;
        const bool isDir = S_ISDIR(st.st_mode);
        if (S_ISREG(st.st_mode) || (isDir && withDirs)) rows.push_back(directoryRow(name, st, isDir));
    }
    return Value::array(std::move(rows));
}

bool anyMatch(const std::string& pattern) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(".", ec))
        if (e.is_regular_file(ec) && wildcardMatch(pattern, e.path().filename().string())) return true;
    return false;
}

}  // namespace

bool wildcardMatch(std::string_view pattern, std::string_view name) {
    const std::string p = upperName(pattern), n = upperName(name);
    if (globMatch(p, n)) return true;
    // DOS: "x.*" takes names without extension too.
    return p.size() >= 2 && p.compare(p.size() - 2, 2, ".*") == 0 && n.find('.') == std::string::npos &&
           globMatch(std::string_view(p).substr(0, p.size() - 2), n);
}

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

int eraseWorkingFile(std::string_view name, const std::function<bool(const std::string&)>& erase) {
    requireChangesAllowed("FErase", std::string(name));
    const std::string file = workingFileName(name);
    if (hasControlCharacter(file)) {
        fileAllowed(file, FileUse::erase, "FErase");  // refused: told
        return -1;
    }
    struct stat st {};
    if (file.empty() || ::lstat(file.c_str(), &st) != 0) return -1;
    // In use (a work copy another workstation edits): the standard failure, without a word.
    if (fileHeldOpen(file)) return -1;
    if (!fileAllowed(file, FileUse::erase, "FErase")) return -1;
    if (erase) return erase(file) ? 0 : -1;
    return ::unlink(file.c_str()) == 0 ? 0 : -1;
}

bool fileAllowed(const std::string& path, FileUse use, const std::string& operation) {
    std::string why = fileRefusal(path, use);
    if (why.empty()) return true;
    ErrorInfo e;
    e.genCode = use == FileUse::create ? EG_CREATE : EG_WRITE;
    e.subCode = use == FileUse::create ? 1004 : 1011;
    e.description = std::move(why);
    e.operation = operation;
    e.fileName = path;
    e.canDefault = true;
    raiseError(e);
    return false;
}

namespace stdfn {

void registerFileFunctions() {
    def("MemoRead", [](Args& a) {
        std::string name = a[0].isChar() ? workingFileName(a[0].str()) : std::string();
        return Value(name.empty() ? std::string() : readFile(name));
    });
    def("MemoWrit", [](Args& a) {
        requireChangesAllowed("MemoWrit");
        std::string name = a[0].isChar() ? workingFileName(a[0].str()) : std::string();
        if (name.empty() || !fileAllowed(name, FileUse::write, "MemoWrit")) return Value(false);
        return Value(writeFile(name, a[1].isChar() ? a[1].str() : std::string()));
    });
    def("File", [](Args& a) {
        if (!a[0].isChar()) return Value(false);
        std::string base = baseName(a[0].str());
        if (hasWildcard(base)) return Value(anyMatch(base));
        std::string name = workingFileName(base);
        std::error_code ec;
        return Value(!name.empty() && fs::is_regular_file(name, ec));
    });
    def("FErase", [](Args& a) { return Value(a[0].isChar() ? eraseWorkingFile(a[0].str()) : -1); });
    def("Directory", [](Args& a) { return directory(optStr(a, 0, "*"), optStr(a, 1, "")); });
}

}  // namespace stdfn
}  // namespace zev::macro
