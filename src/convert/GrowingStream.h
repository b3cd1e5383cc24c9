#pragma once

#include <atomic>
#include <cstdint>

// A stream that is being downloaded into a file, as the reader of that file
// sees it: how many of its bytes are on disk and whether more will come. The
// download reports through the implementation (GrowingFile, in the core);
// the converter, in its own module, gets this interface as a pointer and
// calls through it into the core's code, so it holds no state of its own.
//
// The reader reads the file through its own descriptor. Bytes up to
// `available` are on disk and stay as they are while the generation stays
// the same: a download that has to start again from zero truncates the file
// and counts a new generation, and whatever was read under the old one is
// no part of the new file.
class GrowingStream {
public:
    enum class State {
        // More bytes may come.
        Growing,
        // The download has ended; the file is whole.
        Complete,
        // The job has been aborted.
        Aborted,
    };

    struct Extent {
        // Bytes of the file on disk.
        std::int64_t available = 0;
        State state = State::Growing;
        // Counts restarts from zero.
        std::uint64_t generation = 0;
    };

    // Returns once the file holds more than `position` bytes, the download
    // has ended, the generation is no longer `generation`, or the job is
    // aborted: by the implementation's own abort or by `*abort` (may be
    // null), which may be set from any thread or a signal handler.
    virtual Extent WaitBeyond(std::int64_t position, std::uint64_t generation,
                              const std::atomic<bool>* abort) = 0;
    // The same figures at once, without waiting.
    virtual Extent Now(const std::atomic<bool>* abort) const = 0;

protected:
    // Never deleted through this interface: the job owns the object and
    // outlives every reader.
    ~GrowingStream() = default;
};
