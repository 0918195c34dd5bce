// Retained segments: our own display lists. A segment is a list of items with an id (1, 2,
// ...; 0 = none) that can be opened again to append and replayed on any presentation space.
#pragma once

#include <vector>

#include "platform/gra/gra_types.h"

namespace zev::gra {

class SegmentStore {
public:
    // A new empty segment owned by `owner`; returns its id.
    static int create(const void* owner);
    static bool exists(int id);
    static void append(int id, const GraItem& item);
    // The items of a segment (empty for an unknown id).
    static const std::vector<GraItem>& items(int id);
    static void destroy(int id);
    // Destroys every segment of an owner.
    static void destroyAll(const void* owner);
    static size_t count();
};

}  // namespace zev::gra
