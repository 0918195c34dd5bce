#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "insurance/print_layer.h"
#include "insurance/printouts.h"
#include "masks/value_util.h"
#include "platform/base/cp850.h"
#include "platform/base/dates.h"
#include "platform/base/numbers.h"
#include "platform/dev/devices.h"
#include "platform/macro/stdlib.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/vars.h"
#include "platform/xbp/dialogs.h"
#include "platform/xbp/xbppart.h"
#include "start/table_routines.h"

extern char** environ;

namespace zev {

using namespace zev::insurance;
using namespace zev::literals;

namespace insurance {

LetterLayout letterLayout(const std::string& f12) {
    LetterLayout l;
    for (size_t i = 0; i < 5 && i < f12.size(); ++i)
        l.d[i] = f12[i] >= '0' && f12[i] <= '9' ? f12[i] - '0' : 0;
    return l;
}

std::vector<std::string> wrapTextBlock(const std::string& bytes, size_t width) {
    std::vector<std::string> out;
    auto rtrim = [](std::string s) {
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    };
    auto wrap = [&](std::string line) {
        while (line.size() > width) {
            const size_t blank = line.rfind(' ', width);
            const size_t cut = blank == std::string::npos || blank == 0 ? width : blank + 1;
            out.push_back(rtrim(line.substr(0, cut)));
            line.erase(0, cut);
        }
        out.push_back(rtrim(line));
    };
    std::string text = bytes;
    if (!text.empty() && text.back() == '\x1a') text.pop_back();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        wrap(line);
        start = end + 1;
    }
    return out;
}

std::vector<std::string> textProgramCommand(const std::string& cTextProg) {
    std::vector<std::string> words;
    std::istringstream in(cTextProg);
    for (std::string w; in >> w;) words.push_back(w);
    auto windowsProgram = [](std::string name) {
        name = lower(name);
        for (const char* ext : {".exe", ".com", ".bat"})
            if (name.size() >= 4 && name.ends_with(ext)) return true;
        return false;
    };
    if (words.empty() || windowsProgram(words.front())) return {"xdg-open"};
    return words;
}

}  // namespace insurance

namespace {

constexpr const char* kLetterFile = "auftadr.txt";

std::string text(const Value& v) { return v.isChar() ? v.str() : std::string(); }
std::string trimmed(const Value& v) { return masks::rtrim(text(v)); }

Value caseField(const char* name) {
    rdd::WorkArea& best = rdd::workspace().area(1);
    const int pos = best.fieldPos(name);
    return pos > 0 && !best.eof() ? best.fieldGet(pos) : Value();
}

// f12 of the working directory's settings table; a table that cannot be read gives zeros.
std::string settingsField(const char* name) {
    rdd::Workspace& ws = rdd::workspace();
    const int remembered = ws.currentArea();
    std::string out;
    try {
        const int open = ws.findAlias("mwstdat");
        if (open > 0) {
            rdd::WorkArea& a = ws.area(open);
            out = text(a.fieldPos(name) > 0 ? a.fieldGet(a.fieldPos(name)) : Value());
        } else {
            ws.select(0);
            if (ws.use(false, "mwstdat", "mwstdat", true, true)) {
                rdd::WorkArea& a = ws.current();
                a.goTop();
                out = text(a.fieldPos(name) > 0 ? a.fieldGet(a.fieldPos(name)) : Value());
                a.close();
            }
        }
    } catch (...) {
        out.clear();
        const int area = ws.findAlias("mwstdat");
        if (area > 0 && area != 23) ws.area(area).close();
    }
    ws.select(remembered);
    return out;
}

std::string readFile(const std::string& name) {
    std::ifstream in(macro::workingFileName(name), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Positioned output into the letter file: later rows by CR LF, a later column by blanks.
class LetterFile {
public:
    LetterFile() {
        vars::assign("cLPTSCR", Value("S"));
        dev::Devices& d = dev::Devices::instance();
        d.setPrintTarget("");
        ok_ = d.setPrintTarget(kLetterFile);
        oldDevice_ = d.setDevicePrinter(true);
        d.setPrc(0, 0);
    }
    ~LetterFile() {
        dev::Devices& d = dev::Devices::instance();
        d.setPrintTarget("");
        d.setDevicePrinter(oldDevice_);
    }
    bool ok() const { return ok_; }
    void say(int row, int col, const std::string& bytes) {
        dev::Devices& d = dev::Devices::instance();
        d.devPos(row, col);
        d.devOut(bytes);
    }

private:
    bool ok_ = false;
    bool oldDevice_ = false;
};

std::string tabs(int n) { return std::string(static_cast<size_t>(std::max(n, 0)), '\t'); }
std::string ansi(const std::string& cp850) { return convToAnsiCP(cp850); }

// Writes the head; answers the row of the salutation.
int writeHead(LetterFile& f, const LetterLayout& l, const std::string lines[4]) {
    const int r = 5 + l.d[0];
    f.say(r, 0, ansi(lines[0]));
    f.say(r + 1, 0, ansi(lines[1]));
    f.say(r + 2, 0, ansi(lines[2]));
    f.say(r + 4, 0, ansi(lines[3]));
    f.say(r + 9, 0, tabs(5 + l.d[1]) + formatDate(today(), "dd.mm.yyyy"));
    const int b = r + 10;
    f.say(b, 0, "Betr. Sterbefall: ");
    f.say(b, 20, tabs(l.d[2]) + ansi(trimmed(caseField("ANREDE")) + " " + trimmed(caseField("VORNAME")) + " " +
                                      trimmed(caseField("NAME"))));
    const std::string anr = text(caseField("ANSP_ANR"));
    if (!lines[0].starts_with(anr)) {
        f.say(b + 1, 0, "Auftraggeber:");
        f.say(b + 1, 20, tabs(l.d[3]) + ansi(trimmed(caseField("ANSP_ANR")) + " " + trimmed(caseField("ANSP_VNAME")) +
                                             " " + trimmed(caseField("ANSP_NAME"))));
        f.say(b + 2, 0, tabs(l.d[4]) + ansi(trimmed(caseField("ANSP_STR")) + ", " + trimmed(caseField("ANSP_ORT"))));
        f.say(b + 4, 0, "Sehr geehrte Damen und Herren,\r\r");
        return b + 4;
    }
    const std::string sal = anr.starts_with("Herr") ? "r " : " ";
    f.say(b + 3, 0, "Sehr geehrte" + sal + ansi(trimmed(caseField("ANSP_ANR")) + " " + trimmed(caseField("ANSP_NAME"))) +
                        ",\r\r");
    return b + 3;
}

std::string workingDirectory() {
    char buf[PATH_MAX];
    return ::getcwd(buf, sizeof buf) ? buf : ".";
}

std::string fullPath(const std::string& name) { return workingDirectory() + "/" + name; }

// How long an opener may take to give up before the letter counts as shown: a desktop
// opener hands the file on and ends at once, a failing one ("no method available") ends
// with an error; one still running by then shows the letter itself.
constexpr auto kOpenerVerdict = std::chrono::seconds(3);

// The opener's own error output is read through a pipe: what it reports before it ends is
// its verdict as much as its exit code (xdg-open may end with 0 after "x-terminal-emulator:
// not found"). What it writes later goes on to the program's error output.
class OpenerReport {
public:
    OpenerReport() {
        if (::pipe2(fd_, O_CLOEXEC) != 0) fd_[0] = fd_[1] = -1;
    }
    ~OpenerReport() {
        for (int f : fd_)
            if (f >= 0) ::close(f);
    }
    bool ok() const { return fd_[0] >= 0; }
    // The spawned program's stderr (or another of its outputs) goes into the pipe.
    void attach(posix_spawn_file_actions_t& actions, int fd = STDERR_FILENO) const {
        if (ok()) posix_spawn_file_actions_adddup2(&actions, fd_[1], fd);
    }
    // After the spawn: only the child holds the writing end.
    void closeWriter() {
        if (fd_[1] >= 0) ::close(fd_[1]);
        fd_[1] = -1;
    }
    // Everything, until the writers have closed the pipe.
    const std::string& readAll() {
        char buf[512];
        ssize_t n;
        while (fd_[0] >= 0 && (n = ::read(fd_[0], buf, sizeof buf)) > 0) text_.append(buf, static_cast<size_t>(n));
        return text_;
    }
    // Reads what is there without waiting.
    void drain() {
        if (fd_[0] < 0) return;
        char buf[512];
        for (;;) {
            pollfd p{fd_[0], POLLIN, 0};
            if (::poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLHUP))) return;
            const ssize_t n = ::read(fd_[0], buf, sizeof buf);
            if (n <= 0) return;
            text_.append(buf, static_cast<size_t>(n));
        }
    }
    // The last line reported, without blanks around it.
    std::string lastLine() const {
        std::string t = text_;
        while (!t.empty() && (t.back() == '\n' || t.back() == '\r' || t.back() == ' ')) t.pop_back();
        const size_t nl = t.find_last_of('\n');
        return nl == std::string::npos ? t : t.substr(nl + 1);
    }
    // Hands the reading end to a thread that passes on what the still running program writes.
    void passOnLater() {
        if (fd_[0] < 0) return;
        std::fputs(text_.c_str(), stderr);
        std::thread([fd = fd_[0]] {
            char buf[512];
            ssize_t n;
            while ((n = ::read(fd, buf, sizeof buf)) > 0) std::fwrite(buf, 1, static_cast<size_t>(n), stderr);
            ::close(fd);
        }).detach();
        fd_[0] = -1;
    }

private:
    int fd_[2] = {-1, -1};
    std::string text_;
};

struct OpenerVerdict {
    bool shown = true;
    std::string report;  // what a failed opener reported last
};

// Not shown when the started program ended within kOpenerVerdict with an error, or ended
// having reported one.
OpenerVerdict waitForOpener(pid_t pid, OpenerReport& report) {
    const auto until = std::chrono::steady_clock::now() + kOpenerVerdict;
    int status = 0;
    while (std::chrono::steady_clock::now() < until) {
        report.drain();
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            report.drain();
            const bool clean = WIFEXITED(status) && WEXITSTATUS(status) == 0 && report.lastLine().empty();
            return {clean, report.lastLine()};
        }
        if (done < 0 && errno != EINTR) return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Still running: it shows the letter; its end is collected in the background.
    report.passOnLater();
    std::thread([pid] {
        int st = 0;
        ::waitpid(pid, &st, 0);
    }).detach();
    return {};
}

// What a program prints (without a shell); "" when it cannot be started.
std::string outputOf(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    OpenerReport out;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    out.attach(actions, STDOUT_FILENO);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    out.closeWriter();
    if (rc != 0) return {};
    std::string text = out.readAll();
    int status = 0;
    ::waitpid(pid, &status, 0);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

bool onPath(const std::string& program) {
    if (program.empty()) return false;
    if (program.find('/') != std::string::npos) return ::access(program.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/local/bin:/usr/bin:/bin");
    for (std::string d; std::getline(dirs, d, ':');)
        if (!d.empty() && ::access((d + "/" + program).c_str(), X_OK) == 0) return true;
    return false;
}

// The desktop file of an application, in the data folders the desktop searches.
std::string desktopFile(const std::string& name) {
    std::vector<std::string> dirs;
    const char* home = std::getenv("HOME");
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && *dataHome) dirs.push_back(dataHome);
    else if (home) dirs.push_back(std::string(home) + "/.local/share");
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    std::istringstream rest(dataDirs && *dataDirs ? dataDirs : "/usr/local/share:/usr/share");
    for (std::string d; std::getline(rest, d, ':');) dirs.push_back(d);
    for (const std::string& d : dirs) {
        const std::string f = d + "/applications/" + name;
        if (::access(f.c_str(), R_OK) == 0) return f;
    }
    return {};
}

// Whether the desktop has a program that shows a text file, asked before the opener runs:
// the default application for text files must be there with its program, and with a
// terminal when it runs in one. Without the query tool the opener is left to judge.
bool textOpenerExists() {
    if (!onPath("xdg-mime")) return true;
    const std::string app = outputOf({"xdg-mime", "query", "default", "text/plain"});
    const std::string file = app.empty() ? std::string() : desktopFile(app);
    if (file.empty()) return false;
    std::ifstream in(file);
    std::string program;
    bool terminal = false, inEntry = false;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("[")) inEntry = line.starts_with("[Desktop Entry]");
        if (!inEntry) continue;
        if (line.starts_with("Exec=") && program.empty()) std::istringstream(line.substr(5)) >> program;
        if (line.starts_with("Terminal=")) terminal = line.substr(9).starts_with("true");
    }
    if (!onPath(program)) return false;
    const char* term = std::getenv("TERMINAL");
    return !terminal || onPath("x-terminal-emulator") || (term && onPath(term));
}

void startTextProgram(const std::string& path) {
    const std::string setting = trimmed(vars::get("cTextprog"));
    const std::vector<std::string> cmd = textProgramCommand(setting);
    std::vector<char*> argv;
    std::vector<std::string> args = cmd;
    args.push_back(path);
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const std::string where = " Der Brief steht in der Datei "_cp + kLetterFile + " im Ordner " +
                              fromUtf8(workingDirectory()) + ".";
    if (cmd.front() == "xdg-open" && !textOpenerExists()) {
        xbp::MsgBox("Es ist kein Programm eingerichtet, das Textdateien öffnet. Der Brief wurde nicht geöffnet."_cp +
                    where);
        return;
    }
    OpenerReport report;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    report.attach(actions);
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    report.closeWriter();
    if (rc != 0) {
        xbp::MsgBox("Das Textprogramm "_cp + cmd.front() + " konnte nicht gestartet werden." + where);
        return;
    }
    const OpenerVerdict verdict = waitForOpener(pid, report);
    if (verdict.shown) return;
    const std::string why = verdict.report.empty() ? std::string() : " (" + fromUtf8(verdict.report) + ")";
    xbp::MsgBox("Das Textprogramm "_cp + cmd.front() + " konnte den Brief nicht öffnen"_cp + why + "." + where);
}

}  // namespace

bool AdressBrief(const Value& oDlg1, const Value& name1, const Value& name2, const Value& strasse,
                 const Value& plz_ort) {
    const LetterLayout layout = letterLayout(settingsField("F12"));
    const std::optional<std::string> block =
        xbp::fileDialog(xbp::partOf(oDlg1), "Wählen Sie einen Textblock (oder ESC für keinen)"_cp, "*.txt");
    const std::string lines[4] = {text(name1), text(name2), text(strasse), text(plz_ort)};
    {
        LetterFile f;
        if (!f.ok()) {
            xbp::MsgBox("Die Datei auftadr.txt kann nicht geschrieben werden."_cp);
            return true;
        }
        const int g = writeHead(f, layout, lines);
        if (block) {
            int row = g + 3;
            for (const std::string& line : wrapTextBlock(readFile(*block))) f.say(row++, 0, line);
        }
    }
    startTextProgram(fullPath(kLetterFile));
    return true;
}

bool AdressKuvert(const Value& name1, const Value& name2, const Value& strasse, const Value& plz_ort) {
    rdd::Workspace& ws = rdd::workspace();
    const int remembered = ws.currentArea();
    ws.select(9);
    DBaufmachen("mwstdat", "", "S");
    const std::string f14 = text(ws.current().fieldPos("F14") > 0 ? ws.current().fieldGet(ws.current().fieldPos("F14"))
                                                                   : Value());
    ws.current().close();
    ws.select(remembered);
    const int row = static_cast<int>(val(f14.substr(0, std::min<size_t>(2, f14.size()))));
    const int col = f14.size() > 3 ? static_cast<int>(val(f14.substr(3, 2))) : 0;
    if (!printLayerReady()) return true;
    // The orientation commands are for a character printer; the system printer and the PDF
    // would print them as stray characters.
    const bool escapes = characterPrinter() && trimmed(vars::get("cDrucker")) == "HP";
    druckerAnW();
    if (escapes) sage(0, 0, Value("\x1b&l1O"));
    sage(row, col, name1);
    sage(row + 1, col, name2);
    sage(row + 2, col, strasse);
    sage(row + 3, col, plz_ort);
    if (escapes) sage(row + 4, 0, Value("\x1b&l0O"));
    endPrintout();
    ws.select(remembered);
    return true;
}

}  // namespace zev
