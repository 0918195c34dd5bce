// Database notifications of one work area: registered clients (objects with a notify
// method) are told code 8 before a record move and 9 after it, inside the move. Suspend
// and resume nest as a counter; reset switches them on again at once. Registrations belong
// to the area and outlive the tables opened in it.
#pragma once

#include <vector>

#include "platform/rt/value.h"

namespace zev::rdd {

// The event number clients receive as nEvent.
constexpr int kDbNotification = 1049600;
// Codes (mp1).
constexpr int kNotifyBeforeMove = 8;
constexpr int kNotifyMoved = 9;
constexpr int kNotifyBottom = 10;  // classic "went to bottom"; the engine reports every move as 9
constexpr int kNotifyTop = 11;     // classic "went to top"

class Notifier {
public:
    // Registering a client twice keeps one registration.
    void add(const ObjectPtr& client);
    void remove(const ObjectPtr& client);
    const std::vector<ObjectPtr>& clients() const { return clients_; }

    void suspend() { ++suspended_; }
    void resume() {
        if (suspended_ > 0) --suspended_;
    }
    void reset() { suspended_ = 0; }
    bool suspended() const { return suspended_ > 0; }

    // Calls notify(kDbNotification, code, NIL) on every client unless suspended.
    void send(int code);

private:
    std::vector<ObjectPtr> clients_;
    int suspended_ = 0;
};

}  // namespace zev::rdd
