#include "platform/gra/segments.h"

#include <map>

namespace zev::gra {

namespace {

struct Segment {
    const void* owner = nullptr;
    std::vector<GraItem> items;
};

struct Store {
    std::map<int, Segment> segments;
    int nextId = 1;
};

Store& store() {
    static Store s;
    return s;
}

}  // namespace

int SegmentStore::create(const void* owner) {
    Store& s = store();
    const int id = s.nextId++;
    s.segments[id].owner = owner;
    return id;
}

bool SegmentStore::exists(int id) { return store().segments.count(id) != 0; }

void SegmentStore::append(int id, const GraItem& item) {
    auto it = store().segments.find(id);
    if (it != store().segments.end()) it->second.items.push_back(item);
}

const std::vector<GraItem>& SegmentStore::items(int id) {
    static const std::vector<GraItem> none;
    auto it = store().segments.find(id);
    return it == store().segments.end() ? none : it->second.items;
}

void SegmentStore::destroy(int id) { store().segments.erase(id); }

void SegmentStore::destroyAll(const void* owner) {
    auto& segs = store().segments;
    for (auto it = segs.begin(); it != segs.end();)
        it = it->second.owner == owner ? segs.erase(it) : std::next(it);
}

size_t SegmentStore::count() { return store().segments.size(); }

}  // namespace zev::gra
