// Print targets: a port name ("LPT1", "LPTA", ...) or a file name becomes a place where
// printer output lands. The port table "ports.txt" in the working directory maps port names
// (lines "NAME<TAB>kind<TAB>target", kind file, device or queue); a name it does not list is
// a plain file in the working directory (its base name only), so output always lands
// somewhere.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zev::dev {

inline constexpr const char* kPortTableFile = "ports.txt";
// Where output goes when a name cannot be used as a file name ("..", "/", "").
inline constexpr const char* kFallbackPrintFile = "drucker.prn";

struct PrintTarget {
    enum Kind { File, Device, Queue };
    Kind kind = File;
    std::string path;   // File: path in the working directory; Device: "/dev/..."
    std::string queue;  // Queue: the print queue name
    std::string name;   // the name that was selected (as given)
    bool listed = false;  // the port table names it (else: a plain file of that name)

    // Same place (re-selecting it must not truncate).
    bool samePlace(const PrintTarget& o) const {
        return kind == o.kind && path == o.path && queue == o.queue;
    }
};

struct PortEntry {
    std::string name;  // upper-cased
    PrintTarget::Kind kind = PrintTarget::File;
    std::string target;
};

// Reads the port table of a directory; missing file = no entries. Lines that do not parse
// (unknown kind, unsafe target) are skipped.
std::vector<PortEntry> readPortTable(const std::string& workDir);

// The base name of a file name given by the program or its tables: directory parts
// ("/" and "\") stripped; nullopt for "", "." and "..".
std::optional<std::string> safeBaseName(std::string_view name);

// Resolves a name against the port table of `workDir`.
PrintTarget resolveTarget(std::string_view name, const std::string& workDir);

}  // namespace zev::dev
