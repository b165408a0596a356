// A request to stop an unpack that is under way, shared by whoever asks and whoever works.
#pragma once

#include <atomic>

namespace orvane {

// Set to true, once, by a signal handler, a console control handler or another thread; read by
// every copy loop between writes. A lock-free atomic is the one kind of shared object a signal
// handler may store to.
using StopFlag = std::atomic<bool>;
static_assert(StopFlag::is_always_lock_free);

// False for a null flag: no one can stop the work.
inline bool StopRequested(const StopFlag* flag) {
    return flag != nullptr && flag->load(std::memory_order_relaxed);
}

}  // namespace orvane
