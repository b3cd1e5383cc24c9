#pragma once

#include "convert/GrowingStream.h"
#include "convert/ffmpeg/FfmpegPtr.h"
#include "convert/ffmpeg/Status.h"

#include <QByteArray>

#include <atomic>
#include <cstdint>

namespace convert {

// FFmpeg's input over a file that a download is still writing: reads and
// seeks inside what has arrived return at once, and at its current end they
// wait for the download (GrowingStream::WaitBeyond) instead of seeing the end
// of the file.
//
// Every way the download stops the reader early (the job aborted, the
// download failed, the download started again from zero) makes the read or
// seek, and every later one, return AVERROR_EXIT: the code the converter
// already takes for "stop now, keep nothing". Some demuxers turn a failed
// read into an end of file, so after the last packet ask Stopped() whether
// the end was real.
//
// The size (AVSEEK_SIZE, SEEK_END) is unknown until the download is whole:
// the analysis of every input asks for it, and a demuxer that has it reads
// the last bytes for the duration (MPEG-TS, FLV without it in its header),
// so waiting for it would hold the conversion back until the last byte.
// Without it FFmpeg reads on. Once the download is whole the size is the
// file's. For the same reason a stream still arriving is opened as not
// seekable (see Open).
class GrowingInputIo {
public:
    enum class Stop { None, Aborted, Restarted };

    // abort: the job's flag, may be null; stream outlives this object.
    GrowingInputIo(GrowingStream& stream, const std::atomic<bool>* abort);
    ~GrowingInputIo();
    GrowingInputIo(const GrowingInputIo&) = delete;
    GrowingInputIo& operator=(const GrowingInputIo&) = delete;

    // Opens the file (8-bit path) through a descriptor of its own, as of the
    // download's current generation, and makes the context.
    Status Open(const QByteArray& path);

    // For AVFormatContext::pb (with AVFMT_FLAG_CUSTOM_IO); owned here, so the
    // format context must be closed first.
    AVIOContext* Context() const { return m_io.get(); }
    // Why reading stopped early; None while it may go on and at a real end.
    Stop Stopped() const { return m_stop; }
    // The file's size once the download is whole; -1 before.
    std::int64_t WholeSize() const;

private:
    static int ReadPacket(void* opaque, std::uint8_t* buffer, int size);
    static std::int64_t SeekTo(void* opaque, std::int64_t offset, int whence);
    int Read(std::uint8_t* buffer, int size);
    std::int64_t Seek(std::int64_t offset, int whence);
    // Waits until the file holds `end` bytes or the download has ended;
    // false when reading must stop.
    bool WaitFor(std::int64_t end, GrowingStream::Extent& extent);
    // Records why reading stops; returns AVERROR_EXIT.
    int StopWith(Stop stop);
    Stop StopFor(const GrowingStream::Extent& extent) const;

    GrowingStream& m_stream;
    const std::atomic<bool>* m_abort;
    std::uint64_t m_generation = 0;
    std::int64_t m_pos = 0;
    Stop m_stop = Stop::None;
    int m_fd = -1;
    CustomIoPtr m_io;
};

} // namespace convert
