#include "platform/base/program_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/base/cp850.h"
#include "platform/base/journal_file_names.h"

namespace zev {

using namespace zev::literals;

namespace {

char lowerAscii(char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); }

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

std::string_view baseOf(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The directory `path` lies in, resolved ("" when it cannot be).
std::string directoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    char* real = ::realpath(dir.c_str(), nullptr);
    if (!real) return {};
    std::string out(real);
    std::free(real);
    return out;
}

// The registered names and the working directory they were registered in: another
// directory's files of the same names are not the program's.
struct Protected {
    std::string dir;
    std::vector<std::string> names;
};
std::mutex protectedMutex;
Protected& protectedFiles() {
    static Protected p;
    return p;
}

bool isProtected(const std::string& path) {
    std::lock_guard<std::mutex> guard(protectedMutex);
    const Protected& p = protectedFiles();
    if (p.names.empty() || directoryOf(path) != p.dir) return false;
    for (const std::string& n : p.names)
        if (sameName(n, baseOf(path))) return true;
    return false;
}

// Another descriptor of this process has the file open.
bool openInThisProcess(const struct stat& st) {
    std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir("/proc/self/fd"), ::closedir);
    if (!d) return false;
    const int listing = ::dirfd(d.get());
    while (dirent* e = ::readdir(d.get())) {
        char* end = nullptr;
        const long fd = std::strtol(e->d_name, &end, 10);
        if (end == e->d_name || *end != '\0' || fd == listing) continue;
        struct stat o {};
        // A file erased while still open (a replaced table closing in the background) has no
        // name: its inode number may be the new file's.
        if (::fstat(static_cast<int>(fd), &o) == 0 && o.st_nlink > 0 && o.st_dev == st.st_dev && o.st_ino == st.st_ino)
            return true;
    }
    return false;
}

std::mutex probeMutex;
std::function<bool(const std::string&)>& openLockProbe() {
    static std::function<bool(const std::string&)> probe;
    return probe;
}

// Some process has the file open with the open lock of the table engine (or a file being made).
bool shareLocked(const std::string& path) {
    std::function<bool(const std::string&)> probe;
    {
        std::lock_guard<std::mutex> guard(probeMutex);
        probe = openLockProbe();
    }
    return probe && probe(path);
}

}  // namespace

bool hasControlCharacter(std::string_view s) {
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

bool isTableFileName(std::string_view name) {
    if (name.size() < 4 || name[name.size() - 4] != '.') return false;
    std::string ext(name.substr(name.size() - 3));
    for (char& c : ext) c = lowerAscii(c);
    return ext == "dbf" || ext == "dbt" || ext == "ntx";
}

bool isJournalFileName(std::string_view name) {
    using namespace journal_files;
    return name.starts_with(kJournalPrefix) || name.starts_with(kCueName) || name.starts_with(kKeptAsidePrefix);
}

bool isProgramFileName(std::string_view name) { return isTableFileName(name) || isJournalFileName(name); }

bool isProgramFile(const std::string& path) {
    const std::string_view name = baseOf(path);
    if (isJournalFileName(name)) return true;
    if (!isTableFileName(name)) return false;
    const char last = name.back();
    if (last != 'f' && last != 'F') return true;  // .dbt, .ntx
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;  // not there yet: a new text file
    unsigned char h[12] = {};
    const bool whole = ::pread(fd, h, sizeof h, 0) == static_cast<ssize_t>(sizeof h);
    ::close(fd);
    // A table's version byte (dBASE III and its successors), a header of one field or more, and
    // a record length.
    const int version = h[0];
    const bool knownVersion = version == 0x03 || version == 0x83 || version == 0x30 || version == 0x31 ||
                              version == 0x43 || version == 0x63 || version == 0x8B || version == 0xCB ||
                              version == 0xF5 || version == 0xE5 || version == 0xFB;
    const unsigned headerLen = h[8] | h[9] << 8, recordLen = h[10] | h[11] << 8;
    return whole && knownVersion && headerLen >= 33 && recordLen >= 1;
}

void setOpenLockProbe(std::function<bool(const std::string&)> probe) {
    std::lock_guard<std::mutex> guard(probeMutex);
    openLockProbe() = std::move(probe);
}

void protectFiles(std::vector<std::string> names) {
    std::string dir = directoryOf("./x");
    std::lock_guard<std::mutex> guard(protectedMutex);
    protectedFiles() = {std::move(dir), std::move(names)};
}

bool fileHeldOpen(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return openInThisProcess(st) || shareLocked(path);
}

std::string fileRefusal(const std::string& path, FileUse use) {
    const std::string_view name = baseOf(path);
    if (name.empty() || name == "." || name == "..") return "Kein gültiger Dateiname"_cp;
    if (hasControlCharacter(path)) return "Der Dateiname enthält ein Steuerzeichen"_cp;
    if (isJournalFileName(name))
        return "Die Datei ist eine Protokolldatei des Programms (Protokoll der Speicherungen) und kann nicht "
               "verändert werden"_cp;
    if (isProtected(path))
        return "Die Datei gehört zu den Tabellen und Protokollen, die das Programm beim Start öffnet, "
               "und kann nicht verändert werden"_cp;
    const char* const programFile =
        "Die Datei ist eine Tabellen-, Memo-, Index- oder Protokolldatei des Programms und kann nicht "
        "beschrieben werden";
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {  // not there: made new, but text is never an index or memo
        return use == FileUse::write && isProgramFile(path) ? cp850(programFile) : std::string();
    }
    if (S_ISLNK(st.st_mode)) return "Die Datei ist ein Verweis auf eine andere Datei"_cp;
    if (S_ISDIR(st.st_mode)) return {};  // cannot be written, replaced or erased as a file: fails by itself
    if (!S_ISREG(st.st_mode)) return "Keine gewöhnliche Datei"_cp;
    if (use != FileUse::erase && st.st_nlink > 1)
        return "Die Datei hat mehrere Namen und kann nicht beschrieben werden"_cp;
    if (openInThisProcess(st) || shareLocked(path))
        return "Die Datei ist geöffnet (in diesem Programm oder an einer anderen Arbeitsstation) "
               "und kann nicht verändert werden"_cp;
    if (use == FileUse::write && isProgramFile(path)) return cp850(programFile);
    return {};
}

}  // namespace zev
