#pragma once

#include "convert/ffmpeg/FfmpegPtr.h"
#include "convert/ffmpeg/Status.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace convert {

// Runs one pipe on a thread of its own, so the sound is coded while the
// main thread codes the pictures. Packets queue up to a small bound, which
// keeps the two streams close together in time.
class PipeThread {
public:
    using Convert = std::function<Status(const AVPacket*)>;
    using Flush = std::function<Status()>;

    PipeThread(Convert convert, Flush flush);
    // Stops the thread, dropping what is queued.
    ~PipeThread();
    PipeThread(const PipeThread&) = delete;
    PipeThread& operator=(const PipeThread&) = delete;

    // Queues a reference to packet; reports the thread's failure, if any.
    Status Push(const AVPacket* packet);
    // Converts what is queued, flushes, and waits for the thread.
    Status Finish();

private:
    void Run();

    static constexpr std::size_t kMaxQueued = 64;

    Convert m_convert;
    Flush m_flush;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<PacketPtr> m_queue;
    bool m_ending = false;
    bool m_stopping = false;
    bool m_done = false;
    Status m_failure;
    std::thread m_thread;
};

} // namespace convert
