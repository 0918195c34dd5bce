// Ending what nests without bound: an array in an array in an array ..., an object or a code
// block holding a value that holds the next one, a block's environment whose parent is the
// environment of the block before. When each destructor ended the next level itself, the
// last reference to such a structure would run the stack out at a few hundred thousand
// levels. Instead, while one object ends, the objects its end lets go of are put aside and
// ended after it, one after the other, in a loop.
#pragma once

#include <memory>

namespace zev {

// Ends the object `last` holds the last reference to: at once, or after the object that is
// ending now on this thread, when one is.
void endInTurn(std::shared_ptr<void> last) noexcept;

// Lets go of `p`; when it held the last reference, its object ends in turn (see above).
template <class T>
void release(std::shared_ptr<T>& p) noexcept {
    if (p.use_count() == 1) endInTurn(std::move(p));
    else p.reset();
}

}  // namespace zev
