// The second workstation of the start-up tests: opens and locks tables of a directory as
// told on standard input, one command per line, and answers each with one line.
#include <unistd.h>

#include <iostream>
#include <sstream>
#include <string>

#include "platform/rdd/workspace.h"
#include "platform/rt/error.h"

namespace {

std::string run(const std::string& line) {
    std::istringstream in(line);
    std::string cmd, arg, mode;
    in >> cmd >> arg >> mode;
    zev::rdd::Workspace& ws = zev::rdd::workspace();
    zev::rdd::WorkArea& a = ws.current();
    if (cmd == "use") return ws.use(false, arg, {}, mode != "exclusive") ? "ok" : "no";
    if (cmd == "lock") return a.lockRecord(static_cast<uint32_t>(std::stoul(arg))) ? "ok" : "no";
    if (cmd == "unlock") return a.unlock(), "ok";
    if (cmd == "append") return a.append() ? "ok " + std::to_string(a.recNo()) : "no";
    if (cmd == "close") return a.close(), "ok";
    return "err unknown command";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || chdir(argv[1]) != 0) return 2;
    zev::rdd::installTableEngine();
    std::string line;
    while (std::getline(std::cin, line)) {
        std::string answer;
        try {
            answer = run(line);
        } catch (const std::exception& e) {
            answer = std::string("err ") + e.what();
        }
        std::cout << answer << std::endl;
    }
    zev::rdd::workspace().closeAll();
    return 0;
}
