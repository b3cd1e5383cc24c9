#include "convert/ffmpeg/PipeThread.h"

#include <utility>

namespace convert {

PipeThread::PipeThread(Convert convert, Flush flush)
    : m_convert(std::move(convert)), m_flush(std::move(flush)), m_thread([this] { Run(); })
{
}

PipeThread::~PipeThread()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

Status PipeThread::Push(const AVPacket* packet)
{
    PacketPtr copy(av_packet_alloc());
    if (!copy)
        return AvFailure(QStringLiteral("read input"), AVERROR(ENOMEM));
    const int result = av_packet_ref(copy.get(), packet);
    if (result < 0)
        return AvFailure(QStringLiteral("read input"), result);

    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_queue.size() < kMaxQueued || m_done; });
    if (m_done)
        return m_failure;
    m_queue.push_back(std::move(copy));
    lock.unlock();
    m_changed.notify_all();
    return std::nullopt;
}

Status PipeThread::Finish()
{
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_changed.notify_all();
    m_thread.join();
    return m_failure;
}

void PipeThread::Run()
{
    Status status;
    for (;;) {
        PacketPtr packet;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return !m_queue.empty() || m_ending || m_stopping; });
            if (m_stopping)
                break;
            if (m_queue.empty()) {
                lock.unlock();
                status = m_flush();
                break;
            }
            packet = std::move(m_queue.front());
            m_queue.pop_front();
        }
        m_changed.notify_all();
        status = m_convert(packet.get());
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

} // namespace convert
