#pragma once

extern "C" {
#include <libavformat/avio.h>
}

#include <atomic>

namespace convert {

inline bool Aborted(const std::atomic<bool>* abort)
{
    return abort && abort->load(std::memory_order_relaxed);
}

// Lets blocking reads and writes inside FFmpeg give up (AVERROR_EXIT) once
// abort is set.
inline AVIOInterruptCB InterruptFor(const std::atomic<bool>* abort)
{
    AVIOInterruptCB callback{};
    if (abort) {
        callback.callback = [](void* opaque) -> int {
            return static_cast<const std::atomic<bool>*>(opaque)->load(std::memory_order_relaxed)
                       ? 1
                       : 0;
        };
        callback.opaque = const_cast<std::atomic<bool>*>(abort);
    }
    return callback;
}

} // namespace convert
