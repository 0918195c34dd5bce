#include "platform/rdd/notifier.h"

#include <algorithm>

#include "platform/rt/object.h"

namespace zev::rdd {

void Notifier::add(const ObjectPtr& client) {
    if (client && std::find(clients_.begin(), clients_.end(), client) == clients_.end())
        clients_.push_back(client);
}

void Notifier::remove(const ObjectPtr& client) {
    clients_.erase(std::remove(clients_.begin(), clients_.end(), client), clients_.end());
}

void Notifier::send(int code) {
    if (suspended_ > 0 || clients_.empty()) return;
    // A client may deregister (or register another) while it is told.
    std::vector<ObjectPtr> now = clients_;
    for (const ObjectPtr& c : now) c->send("notify", {Value(kDbNotification), Value(code), Value()});
}

}  // namespace zev::rdd
