// The real program under an X server of the test's own: Xvfb on a display number it chooses
// and reports itself (tests skip where it is not installed), the windows on it read through
// xcb, the wait for a window manager, a display number nothing answers on, and helpers to start
// and wait for processes.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace zev::e2e::x {

using Clock = std::chrono::steady_clock;

inline std::string findInPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (size_t start = 0; start <= dirs.size();) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::filesystem::path candidate = std::filesystem::path(dirs.substr(start, end - start)) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

// Starts `argv` with the environment `env`, in `dir` when given, its output to `log`.
inline pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                   const std::string& dir, const std::string& log) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0].c_str(), &fa, nullptr, args.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

// Waits up to `limit` for the process to end; its wait status, or nothing while it runs.
inline std::optional<int> waitFor(pid_t pid, std::chrono::milliseconds limit) {
    const auto until = Clock::now() + limit;
    for (;;) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return status;
        if (Clock::now() >= until) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Ends a process the test started and waits for it.
inline void stop(pid_t& pid, int sig = SIGKILL) {
    if (pid <= 0) return;
    ::kill(pid, sig);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
}

// The mapped windows directly under the root (without a window manager: the program's
// top-level windows; with one: its frames).
inline std::vector<xcb_window_t> shownWindows(xcb_connection_t* c) {
    std::vector<xcb_window_t> shown;
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr), &std::free);
    if (!tree) return shown;
    xcb_window_t* kids = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attr(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, kids[i]), nullptr), &std::free);
        if (attr && attr->map_state == XCB_MAP_STATE_VIEWABLE) shown.push_back(kids[i]);
    }
    return shown;
}

// Xvfb on a free display number, which it writes to the pipe it is given. The log goes to
// `log`. Answers the display (":N"), empty when it did not start.
inline std::string startXvfb(const std::string& xvfb, const std::string& log, pid_t& server) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    const std::string fd = std::to_string(fds[1]);
    std::vector<std::string> argv = {xvfb, "-displayfd", fd, "-nolisten", "tcp", "-screen", "0", "1024x768x24"};
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    const bool started = posix_spawn(&server, xvfb.c_str(), &fa, nullptr, args.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&fa);
    ::close(fds[1]);
    std::string number;
    char ch;
    while (started && ::read(fds[0], &ch, 1) == 1 && ch != '\n') number += ch;
    ::close(fds[0]);
    return number.empty() ? std::string() : ":" + number;
}

// The window a WINDOW property of `w` names; 0 when it has none.
inline xcb_window_t windowProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property) {
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, XCB_ATOM_WINDOW, 0, 1), nullptr), &std::free);
    if (!reply || reply->type != XCB_ATOM_WINDOW || xcb_get_property_value_length(reply.get()) < 4) return 0;
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
}

// Waits until a window manager manages the screen: it announces itself by
// _NET_SUPPORTING_WM_CHECK on the root window, naming a window of its own that carries the same
// property naming itself. Empty once it has; else what was waited for in vain (within `limit`,
// or until the process `wm` ended; then `wm` is -1).
inline std::string waitForWindowManager(xcb_connection_t* c, pid_t& wm, std::chrono::milliseconds limit) {
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 24, "_NET_SUPPORTING_WM_CHECK"), nullptr), &std::free);
    if (!atom) return "the X server answers no atom _NET_SUPPORTING_WM_CHECK";
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const auto until = Clock::now() + limit;
    for (;;) {
        const xcb_window_t check = windowProperty(c, root, atom->atom);
        if (check && windowProperty(c, check, atom->atom) == check) return {};
        if (Clock::now() >= until)
            return "the window manager did not announce itself on the root window (_NET_SUPPORTING_WM_CHECK) within " +
                   std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limit).count()) + " s";
        if (waitFor(wm, std::chrono::milliseconds(20))) {
            wm = -1;
            return "the window manager ended before it announced itself on the root window";
        }
    }
}

// A display number held by the test on which no X server answers, for as long as it lives:
// the test binds the number's abstract socket name (not listening, so a connection is refused)
// and writes its own process number into the number's lock file. An X server that tries the
// number finds it taken, so none can start on it meanwhile.
class UnansweredDisplay {
public:
    UnansweredDisplay() {
        for (int n = 99; n < 1000 && name_.empty(); ++n) hold(n);
    }
    ~UnansweredDisplay() {
        if (socket_ >= 0) ::close(socket_);
        if (!lock_.empty()) ::unlink(lock_.c_str());
    }
    UnansweredDisplay(const UnansweredDisplay&) = delete;
    UnansweredDisplay& operator=(const UnansweredDisplay&) = delete;
    // ":N"; empty when no number could be held.
    const std::string& name() const { return name_; }

private:
    void hold(int n) {
        const std::string path = "/tmp/.X11-unix/X" + std::to_string(n), lock = "/tmp/.X" + std::to_string(n) + "-lock";
        if (std::filesystem::exists(path)) return;
        const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        path.copy(addr.sun_path + 1, path.size());
        const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
        if (s < 0 || ::bind(s, reinterpret_cast<const sockaddr*>(&addr), size) != 0) {
            if (s >= 0) ::close(s);
            return;
        }
        const int fd = ::open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
        if (fd < 0) {
            ::close(s);
            return;
        }
        char pid[16];
        const int len = std::snprintf(pid, sizeof pid, "%10d\n", static_cast<int>(::getpid()));
        const bool written = ::write(fd, pid, static_cast<size_t>(len)) == len;
        ::close(fd);
        if (!written) {
            ::unlink(lock.c_str());
            ::close(s);
            return;
        }
        socket_ = s;
        lock_ = lock;
        name_ = ":" + std::to_string(n);
    }
    int socket_ = -1;
    std::string lock_, name_;
};

// The key that sends `keysym` in the server's keyboard map; 0 when none does.
inline xcb_keycode_t keycodeOf(xcb_connection_t* c, uint32_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> map(
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, setup->min_keycode, count), nullptr), &std::free);
    if (!map) return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
    for (int k = 0; k < count; ++k)
        for (int i = 0; i < map->keysyms_per_keycode; ++i)
            if (syms[k * map->keysyms_per_keycode + i] == keysym) return static_cast<xcb_keycode_t>(setup->min_keycode + k);
    return 0;
}

// The process environment for a program on `display` (not the offscreen platform of the tests).
inline std::vector<std::string> displayEnv(const std::string& display) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string s(*e);
        if (!s.starts_with("QT_QPA_PLATFORM=") && !s.starts_with("DISPLAY=")) env.push_back(s);
    }
    env.push_back("DISPLAY=" + display);
    return env;
}

}  // namespace zev::e2e::x
