#include "platform/dev/port_table.h"

#include <fstream>

namespace zev::dev {

namespace {

std::string upperAscii(std::string_view s) {
    std::string u(s);
    for (char& c : u)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return u;
}

std::string trim(std::string_view s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(b, e - b + 1));
}

std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> out;
    size_t p = 0;
    for (;;) {
        size_t q = line.find('\t', p);
        out.push_back(trim(std::string_view(line).substr(p, q == std::string::npos ? std::string::npos : q - p)));
        if (q == std::string::npos) break;
        p = q + 1;
    }
    return out;
}

// A device target must be a device file: "/dev/..." without "..".
bool safeDevicePath(const std::string& t) {
    return t.rfind("/dev/", 0) == 0 && t.find("..") == std::string::npos && t.size() > 5;
}

// A queue name is handed to lp as one argument; it must not look like an option.
bool safeQueueName(const std::string& q) {
    if (q.empty() || q.front() == '-') return false;
    for (unsigned char c : q)
        if (c < 0x21 || c == 0x7F) return false;
    return true;
}

std::string joinPath(const std::string& dir, const std::string& base) {
    if (dir.empty() || dir == ".") return base;
    return dir.back() == '/' ? dir + base : dir + "/" + base;
}

}  // namespace

std::optional<std::string> safeBaseName(std::string_view name) {
    std::string n = trim(name);
    const size_t cut = n.find_last_of("/\\");
    if (cut != std::string::npos) n = n.substr(cut + 1);
    // "C:LPT1" style drive prefixes are directory parts too.
    if (n.size() > 2 && n[1] == ':') n = n.substr(2);
    if (n.empty() || n == "." || n == "..") return std::nullopt;
    return n;
}

std::vector<PortEntry> readPortTable(const std::string& workDir) {
    std::vector<PortEntry> out;
    std::ifstream in(joinPath(workDir, kPortTableFile));
    std::string line;
    while (std::getline(in, line)) {
        if (trim(line).empty() || trim(line)[0] == '#') continue;
        std::vector<std::string> f = splitTabs(line);
        if (f.size() < 3 || f[0].empty() || f[2].empty()) continue;
        PortEntry e;
        e.name = upperAscii(f[0]);
        e.target = f[2];
        const std::string kind = upperAscii(f[1]);
        if (kind == "FILE") {
            auto base = safeBaseName(e.target);
            if (!base) continue;
            e.kind = PrintTarget::File;
            e.target = *base;
        } else if (kind == "DEVICE" && safeDevicePath(e.target)) {
            e.kind = PrintTarget::Device;
        } else if (kind == "QUEUE" && safeQueueName(e.target)) {
            e.kind = PrintTarget::Queue;
        } else {
            continue;
        }
        out.push_back(std::move(e));
    }
    return out;
}

PrintTarget resolveTarget(std::string_view name, const std::string& workDir) {
    PrintTarget t;
    t.name = trim(name);
    const std::string key = upperAscii(t.name);
    // A trailing colon ("LPT1:") names the same port.
    const std::string port = !key.empty() && key.back() == ':' ? key.substr(0, key.size() - 1) : key;
    for (const PortEntry& e : readPortTable(workDir)) {
        if (e.name != port) continue;
        t.listed = true;
        t.kind = e.kind;
        if (e.kind == PrintTarget::File) t.path = joinPath(workDir, e.target);
        else if (e.kind == PrintTarget::Device) t.path = e.target;
        else t.queue = e.target;
        return t;
    }
    t.kind = PrintTarget::File;
    const std::string fileName = !t.name.empty() && t.name.back() == ':' ? t.name.substr(0, t.name.size() - 1) : t.name;
    t.path = joinPath(workDir, safeBaseName(fileName).value_or(kFallbackPrintFile));
    return t;
}

}  // namespace zev::dev
