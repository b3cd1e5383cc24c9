#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>

// Tells whether a transfer has stalled: fewer than minBytesPerSecond *
// windowSeconds bytes moved in the last windowSeconds, a window that slides
// with the clock. Silence after a burst is therefore found one window after
// the last byte, and a slow trickle one window after it began.
class StallWatch {
public:
    using Clock = std::chrono::steady_clock;

    StallWatch(long windowSeconds, long minBytesPerSecond, Clock::time_point start);

    void Moved(std::size_t bytes, Clock::time_point now);
    bool Stalled(Clock::time_point now);

    // The window is kept as this many slots; the figure is late by at most
    // one slot (1/64 of the window), never early.
    static constexpr int kSlots = 64;

private:
    // Moves the newest slot up to the one that holds now, emptying those
    // passed over.
    void Advance(Clock::time_point now);

    Clock::duration m_slot;
    std::uint64_t m_needed;
    Clock::time_point m_start;
    // Slot number since m_start of the newest slot.
    std::int64_t m_newest = 0;
    // The newest slot and the kSlots before it: together they cover at least
    // one whole window.
    std::array<std::uint64_t, kSlots + 1> m_bytes{};
};
