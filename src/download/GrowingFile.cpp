#include "download/GrowingFile.h"

#include <algorithm>

GrowingFile::GrowingFile(std::chrono::milliseconds abortCheck)
    : m_abortCheck(abortCheck)
{
}

template <class Change>
void GrowingFile::Report(Change change)
{
    {
        const std::lock_guard lock(m_mutex);
        if (Ended())
            return;
        change();
    }
    m_changed.notify_all();
}

void GrowingFile::Grew(std::int64_t bytes)
{
    Report([&] { m_extent.available += std::max<std::int64_t>(bytes, 0); });
}

void GrowingFile::Finish()
{
    Report([&] { m_extent.state = State::Complete; });
}

void GrowingFile::Restart()
{
    Report([&] {
        m_extent.available = 0;
        ++m_extent.generation;
    });
}

void GrowingFile::Abort()
{
    {
        const std::lock_guard lock(m_mutex);
        m_aborted = true;
    }
    m_changed.notify_all();
}

void GrowingFile::Reopen()
{
    {
        const std::lock_guard lock(m_mutex);
        m_aborted = false;
        m_extent.available = 0;
        m_extent.state = State::Growing;
        ++m_extent.generation;
    }
    m_changed.notify_all();
}

bool GrowingFile::Ended() const
{
    return m_extent.state != State::Growing;
}

GrowingStream::Extent GrowingFile::Current(const std::atomic<bool>* abort) const
{
    Extent extent = m_extent;
    if (m_aborted || (abort && abort->load(std::memory_order_relaxed)))
        extent.state = State::Aborted;
    return extent;
}

GrowingStream::Extent GrowingFile::WaitBeyond(std::int64_t position, std::uint64_t generation,
                                              const std::atomic<bool>* abort)
{
    std::unique_lock lock(m_mutex);
    const auto ready = [&] {
        const Extent extent = Current(abort);
        return extent.available > position || extent.state != State::Growing ||
               extent.generation != generation;
    };
    // Every report and Abort() notify, so the wait ends as soon as anything
    // changes. Only the job's flag cannot notify (a signal handler may set
    // it, and a lock there could deadlock), so the wait also wakes every
    // abortCheck to look at it: a few wake-ups a second while the download
    // stalls, nothing that spins.
    while (!ready()) {
        if (abort)
            m_changed.wait_for(lock, m_abortCheck);
        else
            m_changed.wait(lock);
    }
    return Current(abort);
}

GrowingStream::Extent GrowingFile::Now(const std::atomic<bool>* abort) const
{
    const std::lock_guard lock(m_mutex);
    return Current(abort);
}
