#pragma once

#include "convert/ffmpeg/FfmpegPtr.h"
#include "convert/ffmpeg/Status.h"

#include <QString>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace convert {

// How a queued item (a packet or a picture) is held: a new reference to
// the caller's, which the caller may then reuse.
template <typename Item>
struct QueuedItem;

template <>
struct QueuedItem<AVPacket> {
    using Ptr = PacketPtr;
    static AVPacket* Alloc() { return av_packet_alloc(); }
    static int Ref(AVPacket* copy, const AVPacket* item) { return av_packet_ref(copy, item); }
};

template <>
struct QueuedItem<AVFrame> {
    using Ptr = FramePtr;
    static AVFrame* Alloc() { return av_frame_alloc(); }
    static int Ref(AVFrame* copy, const AVFrame* item) { return av_frame_ref(copy, item); }
};

// Runs one step of a pipe on a thread of its own: the sound coded while the
// main thread codes the pictures, or the pictures encoded while the main
// thread decodes the next ones. Items queue up to a small bound, which
// keeps the steps close together in time.
template <typename Item>
class PipeThread {
public:
    using Convert = std::function<Status(const Item*)>;
    using Flush = std::function<Status()>;

    // `step` names a failure to queue an item.
    PipeThread(Convert convert, Flush flush, std::size_t maxQueued, QString step);
    // Stops the thread, dropping what is queued.
    ~PipeThread();
    PipeThread(const PipeThread&) = delete;
    PipeThread& operator=(const PipeThread&) = delete;

    // Queues a reference to item; reports the thread's failure, if any.
    Status Push(const Item* item);
    // Converts what is queued, flushes, and waits for the thread.
    Status Finish();

private:
    using Ptr = typename QueuedItem<Item>::Ptr;

    void Run();

    Convert m_convert;
    Flush m_flush;
    std::size_t m_maxQueued;
    QString m_step;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Ptr> m_queue;
    bool m_ending = false;
    bool m_stopping = false;
    bool m_done = false;
    Status m_failure;
    std::thread m_thread;
};

extern template class PipeThread<AVPacket>;
extern template class PipeThread<AVFrame>;

} // namespace convert
