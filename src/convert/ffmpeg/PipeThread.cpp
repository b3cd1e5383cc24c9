/*
 * Runs a convert callback on a worker thread over a bounded queue of referenced packets or frames.
 * Push blocks while the queue is full. Run takes items in order, converts each one, and once
 * ending is asked and the queue is empty, calls flush. Run's first failure, or the flush result,
 * is stored under the mutex with m_done set. That wakes a waiting Push, which then returns that
 * failure.
 */
#include "convert/ffmpeg/PipeThread.h"

#include <utility>

namespace convert {

template <typename Item>
PipeThread<Item>::PipeThread(Convert convert, Flush flush, std::size_t maxQueued, QString step)
    : m_convert(std::move(convert)),
      m_flush(std::move(flush)),
      m_maxQueued(maxQueued),
      m_step(std::move(step)),
      m_thread([this] { Run(); })
{
}

template <typename Item>
PipeThread<Item>::~PipeThread()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

template <typename Item>
Status PipeThread<Item>::Push(const Item* item)
{
    // The new reference is taken before the lock, so the caller's item may be reused as soon as
    // Push returns.
    Ptr copy(QueuedItem<Item>::Alloc());
    if (!copy)
        return AvFailure(m_step, AVERROR(ENOMEM));
    const int result = QueuedItem<Item>::Ref(copy.get(), item);
    if (result < 0)
        return AvFailure(m_step, result);

    std::unique_lock lock(m_mutex);
    // Once the thread is done, nothing will empty the queue, so the wait also ends on m_done.
    m_changed.wait(lock, [this] { return m_queue.size() < m_maxQueued || m_done; });
    if (m_done)
        return m_failure;
    m_queue.push_back(std::move(copy));
    lock.unlock();
    m_changed.notify_all();
    return std::nullopt;
}

template <typename Item>
Status PipeThread<Item>::Finish()
{
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_changed.notify_all();
    m_thread.join();
    return m_failure;
}

template <typename Item>
void PipeThread<Item>::Run()
{
    Status status;
    for (;;) {
        Ptr item;
        {
            std::unique_lock lock(m_mutex);
            // Stopping wins over queued items, which are then dropped. Ending breaks out only once
            // the queue is empty, so flush comes after every queued item.
            m_changed.wait(lock, [this] { return !m_queue.empty() || m_ending || m_stopping; });
            if (m_stopping)
                break;
            if (m_queue.empty()) {
                lock.unlock();
                status = m_flush();
                break;
            }
            item = std::move(m_queue.front());
            m_queue.pop_front();
        }
        m_changed.notify_all();
        status = m_convert(item.get());
        if (status)
            break;
    }
    {
        std::lock_guard lock(m_mutex);
        m_failure = std::move(status);
        m_done = true;
        m_queue.clear();
    }
    m_changed.notify_all();
}

template class PipeThread<AVPacket>;
template class PipeThread<AVFrame>;

} // namespace convert
