#pragma once
// Lets go of something large on another thread: releasing the memory of millions of rows, or the
// disk space of a replaced file of hundreds of megabytes, takes a while (a tenth of a second or
// more) that the window need not wait for.
#include <future>
#include <type_traits>
#include <utility>

namespace quorel {

// Destroys held on another thread. One release of each kind at a time; the last one is waited
// for when the program ends.
template <class Held>
void releaseAside(Held&& held) {
    static std::future<void> releasing;
    if (releasing.valid()) releasing.wait();
    using Kept = std::decay_t<Held>;
    releasing = std::async(std::launch::async, [h = Kept(std::forward<Held>(held))]() mutable { Kept dropped = std::move(h); });
}

} // namespace quorel
