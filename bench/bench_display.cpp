#include "bench_display.h"

#include <poll.h>
#include <time.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace zev::bench {

int64_t monotonicNs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

namespace {

template <class Reply>
struct Freed {
    Reply* r;
    ~Freed() { std::free(r); }
    Reply* operator->() const { return r; }
    explicit operator bool() const { return r != nullptr; }
};

uint32_t atom(xcb_connection_t* c, const char* name) {
    Freed<xcb_intern_atom_reply_t> r{
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr)};
    return r ? r->atom : 0;
}

// The process a window belongs to (_NET_WM_PID), 0 when it does not say.
uint32_t windowPid(xcb_connection_t* c, uint32_t w) {
    static uint32_t pidAtom = atom(c, "_NET_WM_PID");
    Freed<xcb_get_property_reply_t> p{
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr)};
    if (!p || xcb_get_property_value_length(p.r) < 4) return 0;
    return *static_cast<const uint32_t*>(xcb_get_property_value(p.r));
}

// The viewable window whose name contains `title` below `w` (three levels down, below a
// window manager's frames too); 0 when there is none.
xcb_window_t mappedWindow(xcb_connection_t* c, xcb_window_t w, const std::string& title, int depth) {
    Freed<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr)};
    if (!tree) return 0;
    const xcb_window_t* kids = xcb_query_tree_children(tree.r);
    for (int i = 0; i < xcb_query_tree_children_length(tree.r); ++i) {
        Freed<xcb_get_window_attributes_reply_t> at{
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, kids[i]), nullptr)};
        if (!at || at->map_state != XCB_MAP_STATE_VIEWABLE) continue;
        Freed<xcb_get_property_reply_t> name{xcb_get_property_reply(
            c, xcb_get_property(c, 0, kids[i], XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr)};
        if (name) {
            const std::string text(static_cast<const char*>(xcb_get_property_value(name.r)),
                                   static_cast<size_t>(xcb_get_property_value_length(name.r)));
            if (text.find(title) != std::string::npos) return kids[i];
        }
        if (depth > 1)
            if (xcb_window_t found = mappedWindow(c, kids[i], title, depth - 1)) return found;
    }
    return 0;
}

}  // namespace

DisplayWatch::DisplayWatch() {
    c_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c_)) {
        problem_ = "no connection to the display";
        return;
    }
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(c_, &xcb_damage_id);
    const xcb_query_extension_reply_t* test = xcb_get_extension_data(c_, &xcb_test_id);
    if (!damage || !damage->present || !test || !test->present) {
        problem_ = "the display has no DAMAGE or no XTEST extension";
        return;
    }
    damageEvent_ = damage->first_event + XCB_DAMAGE_NOTIFY;
    std::free(xcb_damage_query_version_reply(c_, xcb_damage_query_version(c_, 1, 1), nullptr));
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
    // the windows there already, and from now on each new one as it is made
    Freed<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(c_, xcb_query_tree(c_, root_), nullptr)};
    if (tree) {
        const xcb_window_t* kids = xcb_query_tree_children(tree.r);
        for (int i = 0; i < xcb_query_tree_children_length(tree.r); ++i)
            xcb_damage_create(c_, xcb_generate_id(c_), kids[i], XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    }
    xcb_flush(c_);
    ok_ = true;
}

DisplayWatch::~DisplayWatch() {
    if (c_) xcb_disconnect(c_);
}

void DisplayWatch::follow(pid_t pid) {
    pid_ = pid;
    last_ = 0;
    windows_.clear();  // a process that has ended leaves its window numbers to the next one
}

bool DisplayWatch::counts(uint32_t window) {
    auto it = windows_.find(window);
    if (it == windows_.end()) {
        const uint32_t pid = windowPid(c_, window);
        if (!pid) return false;  // not told yet: asked again at its next drawing
        it = windows_.emplace(window, pid).first;
    }
    return it->second == static_cast<uint32_t>(pid_);
}

void DisplayWatch::read(const std::function<void()>& meanwhile, int waitMs) {
    if (meanwhile) meanwhile();
    pollfd p{xcb_get_file_descriptor(c_), POLLIN, 0};
    ::poll(&p, 1, waitMs);
    while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
        const uint8_t type = e->response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            auto* ev = reinterpret_cast<xcb_create_notify_event_t*>(e);
            if (ev->parent == root_)
                xcb_damage_create(c_, xcb_generate_id(c_), ev->window, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        } else if (type == damageEvent_) {
            auto* ev = reinterpret_cast<xcb_damage_notify_event_t*>(e);
            const int64_t now = monotonicNs();
            if (counts(ev->drawable)) {
                last_ = now;
                ++drawings_;
            }
        }
        std::free(e);
    }
    xcb_flush(c_);
}

bool DisplayWatch::mappedTitle(const std::string& title) { return mappedWindow(c_, root_, title, 3) != 0; }

std::optional<WindowGeometry> DisplayWatch::windowGeometry(const std::string& title) {
    const xcb_window_t w = mappedWindow(c_, root_, title, 3);
    if (!w) return std::nullopt;
    Freed<xcb_get_geometry_reply_t> g{xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr)};
    Freed<xcb_translate_coordinates_reply_t> at{
        xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, w, root_, 0, 0), nullptr)};
    if (!g || !at) return std::nullopt;
    return WindowGeometry{at->dst_x, at->dst_y, g->width, g->height};
}

int64_t DisplayWatch::lastDrawing(int quietMs, int limitMs, const std::string& untilMapped,
                                  const std::function<void()>& meanwhile) {
    const int64_t start = monotonicNs(), quiet = int64_t(quietMs) * 1000000, limit = int64_t(limitMs) * 1000000;
    last_ = 0;
    bool mapped = untilMapped.empty();
    int64_t lastLook = 0;
    for (;;) {
        read(meanwhile, 1);
        const int64_t now = monotonicNs();
        if (!mapped && now - lastLook > 2000000) {
            mapped = mappedTitle(untilMapped);
            lastLook = now;
        }
        if (mapped && last_ && now - last_ >= quiet) return last_;
        if (now - start > limit) return mapped ? last_ : 0;
    }
}

void DisplayWatch::key(uint32_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(c_);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    Freed<xcb_get_keyboard_mapping_reply_t> map{xcb_get_keyboard_mapping_reply(
        c_, xcb_get_keyboard_mapping(c_, setup->min_keycode, static_cast<uint8_t>(count)), nullptr)};
    if (!map) return;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.r);
    const int per = map->keysyms_per_keycode;
    for (int k = 0; k < count; ++k)
        for (int j = 0; j < per; ++j)
            if (syms[k * per + j] == keysym) {
                const auto code = static_cast<uint8_t>(setup->min_keycode + k);
                xcb_test_fake_input(c_, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
                xcb_test_fake_input(c_, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
                xcb_flush(c_);
                return;
            }
}

void DisplayWatch::click(int x, int y) {
    xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, static_cast<int16_t>(x),
                        static_cast<int16_t>(y), 0);
    xcb_test_fake_input(c_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(c_);
}

}  // namespace zev::bench
