#include "platform/base/program_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace zev {

bool isTableFileName(std::string_view name) {
    if (name.size() < 4 || name[name.size() - 4] != '.') return false;
    std::string ext(name.substr(name.size() - 3));
    for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return ext == "dbf" || ext == "dbt" || ext == "ntx";
}

bool isJournalFileName(std::string_view name) {
    return name.starts_with(".zevjournal-") || name.starts_with("zevjournal-defekt-");
}

bool isProgramFileName(std::string_view name) { return isTableFileName(name) || isJournalFileName(name); }

bool isProgramFile(const std::string& path) {
    const std::string_view name = std::string_view(path).substr(path.rfind('/') + 1);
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

}  // namespace zev
