// Shared helpers of the start-up tests: a temporary working directory, small tables built
// from field lists and rows, the eight main tables and the settings record, and a second
// process (the peer) that opens and locks tables in the same directory.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/rt/value.h"
#include "../support/line_process.h"

namespace zev::test {

// Makes a fresh directory, changes into it, and on destruction changes back and removes it.
class TempWorkDir {
public:
    TempWorkDir();
    ~TempWorkDir();
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::string previous_;
};

struct FieldDef {
    std::string name;
    char type;
    int len;
    int dec;
};
using Row = std::vector<Value>;
// A row whose first element is the text "*" is written and then marked deleted.
void makeTable(const std::string& name, const std::vector<FieldDef>& fields,
               const std::vector<Row>& rows = {});

// The settings record with every field the loader reads (dmeu "E", loc_or_net as given).
void makeSettingsTable(const std::string& locOrNet = "L", const std::string& dmeu = "E",
                       bool withFirma = true);
// The eight main tables with the fields their keys use; `best` holds the given orders
// (order number, first name, name), the others a few rows.
void makeMainTables(const std::vector<int>& orders = {1, 2, 3});

// Platform state for one test: settings reset, table engine started, variables released,
// event state reset, 800 x 600 desktop. Undone by the destructor (tables closed).
class RuntimeGuard {
public:
    RuntimeGuard();
    ~RuntimeGuard();
};

// The second workstation: a helper process on the same directory, driven line by line.
// Commands: "use <table> shared|exclusive", "lock <recno>", "unlock", "append", "close".
// Closing its input ends it.
class Peer {
public:
    explicit Peer(const std::string& dir);
    // Sends one command and returns its answer ("ok", "no", or "err ...").
    std::string send(const std::string& command) { return process_.ask(command); }

private:
    LineProcess process_;
};

}  // namespace zev::test
