// Helpers for the table engine tests: a temporary directory per test, raw file access.
#pragma once

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace zev::rdd::test {

class TempDir {
public:
    // `base`: where to make it (a memory file system makes the many syncs of crash tests cheap).
    explicit TempDir(const std::string& base = "/tmp") {
        std::string tmpl = base + "/zev_rdd_XXXXXX";
        if (const char* made = ::mkdtemp(tmpl.data())) {
            path_ = made;
            return;
        }
        tmpl = "/tmp/zev_rdd_XXXXXX";
        path_ = ::mkdtemp(tmpl.data());
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A file's length as the file itself tells it, past any cache of its attributes (a network
// client's): opened and measured to its end.
inline uint64_t sizeOnDisk(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    const off_t end = ::lseek(fd, 0, SEEK_END);
    ::close(fd);
    return end < 0 ? 0 : static_cast<uint64_t>(end);
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The number of cases of a random test: the environment variable's value when it is a
// positive number (a longer run by hand), else the test's own number.
inline int caseCount(const char* variable, int fallback) {
    const char* n = std::getenv(variable);
    return n && std::atoi(n) > 0 ? std::atoi(n) : fallback;
}

// Runs a command and returns its standard output.
inline std::string run(const std::string& cmd) {
    std::string out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

}  // namespace zev::rdd::test
