#pragma once

#include "convert/GrowingStream.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

// The shared state of one stream being downloaded into a temporary file:
// the job's download side says how the file grows and how the download ends,
// and the converter waits in WaitBeyond() for the bytes it has to read next.
// Safe to use from any thread; the reports are not signal-safe, the job's
// abort flag that readers pass in is.
class GrowingFile final : public GrowingStream {
public:
    // abortCheck: how often a waiting reader looks at the abort flag it
    // passed in (see WaitBeyond).
    explicit GrowingFile(std::chrono::milliseconds abortCheck = std::chrono::milliseconds(50));

    // The download side. Once the download has ended (Finish or Abort) further
    // reports change nothing.

    // `bytes` more bytes have been written to the file (and are readable
    // through another descriptor, as write(2) returns).
    void Grew(std::int64_t bytes);
    // The download has ended and the file is whole.
    void Finish();
    // The download starts again from zero. Call it before the file is
    // truncated or written again: a reader checks the generation after each
    // read, so bytes of the new transfer can never pass for the old one's.
    void Restart();

    // Wakes every reader and makes every later wait return at once. Not for
    // signal handlers (it takes a lock); they set the job's flag instead.
    void Abort();
    // After Abort(): a new, empty file of a new generation, growing again.
    void Reopen();

    Extent WaitBeyond(std::int64_t position, std::uint64_t generation,
                      const std::atomic<bool>* abort) override;
    Extent Now(const std::atomic<bool>* abort) const override;

private:
    // Applies a report under the lock and wakes the readers, unless the
    // download has ended.
    template <class Change>
    void Report(Change change);
    // Under m_mutex.
    Extent Current(const std::atomic<bool>* abort) const;
    bool Ended() const;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    Extent m_extent;
    bool m_aborted = false;
    const std::chrono::milliseconds m_abortCheck;
};
