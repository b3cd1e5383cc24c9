/*
 * Keeps the bytes moved in a ring of kSlots + 1 time slots counted from start. Moved and Stalled
 * both first call Advance, which empties any slots the clock has passed over. Stalled then
 * compares the ring's sum with the bytes the whole window needs.
 */
#include "platform/StallWatch.h"

#include <algorithm>
#include <numeric>

// A window under 1 s counts as 1 s, and a slot is never shorter than one clock tick. A 10 s window
// at 1000 bytes/s gives 156.25 ms slots and a need of 10000 bytes. A negative rate needs 0 bytes,
// so the watch never reports a stall.
StallWatch::StallWatch(long windowSeconds, long minBytesPerSecond, Clock::time_point start)
    : m_slot(std::max<Clock::duration>(std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::seconds(std::max(windowSeconds, 1L))) /
                                           kSlots,
                                       Clock::duration(1))),
      m_needed(static_cast<std::uint64_t>(std::max(minBytesPerSecond, 0L)) *
               static_cast<std::uint64_t>(std::max(windowSeconds, 1L))),
      m_start(start)
{
}

void StallWatch::Advance(Clock::time_point now)
{
    // A time before start falls in slot 0, and a time before the newest slot changes nothing.
    const std::int64_t slot = now > m_start ? (now - m_start) / m_slot : 0;
    if (slot <= m_newest)
        return;
    // A jump longer than the ring clears each slot once instead of looping over the whole gap.
    const std::int64_t passed = std::min<std::int64_t>(slot - m_newest, kSlots + 1);
    for (std::int64_t i = 1; i <= passed; ++i)
        m_bytes[static_cast<std::size_t>((m_newest + i) % (kSlots + 1))] = 0;
    m_newest = slot;
}

void StallWatch::Moved(std::size_t bytes, Clock::time_point now)
{
    Advance(now);
    m_bytes[static_cast<std::size_t>(m_newest % (kSlots + 1))] += bytes;
}

bool StallWatch::Stalled(Clock::time_point now)
{
    Advance(now);
    // A transfer younger than one window has not had its chance yet.
    if (m_newest < kSlots)
        return false;
    const std::uint64_t moved = std::accumulate(m_bytes.begin(), m_bytes.end(), std::uint64_t{0});
    return moved < m_needed;
}
