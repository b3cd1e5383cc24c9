#include "convert/ffmpeg/GrowingInputIo.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace convert {

namespace {

constexpr int kBufferSize = 32768;

}  // namespace

GrowingInputIo::GrowingInputIo(GrowingStream& stream, const std::atomic<bool>* abort)
    : m_stream(stream),
      m_abort(abort)
{
}

GrowingInputIo::~GrowingInputIo()
{
    m_io.reset();
    if (m_fd >= 0)
        ::close(m_fd);
}

Status GrowingInputIo::Open(const QByteArray& path)
{
    // The generation first: a restart between this and the open is caught
    // by the check after the first read.
    m_generation = m_stream.Now(m_abort).generation;
    m_fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        return AvFailure(QStringLiteral("open input"), AVERROR(errno));
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
    if (!buffer)
        return AvFailure(QStringLiteral("open input"), AVERROR(ENOMEM));
    m_io.reset(avio_alloc_context(buffer, kBufferSize, 0, this, &ReadPacket, nullptr, &SeekTo));
    if (!m_io) {
        av_free(buffer);
        return AvFailure(QStringLiteral("open input"), AVERROR(ENOMEM));
    }
    // A stream still arriving is read as a pipe is: demuxers then never
    // jump ahead for an index or a duration (an MP4 would skip its media
    // data to look for boxes after it, waiting for the whole download).
    // FFmpeg still seeks back through SeekTo and forward by reading.
    if (m_stream.Now(m_abort).state != GrowingStream::State::Complete)
        m_io->seekable = 0;
    return std::nullopt;
}

std::int64_t GrowingInputIo::WholeSize() const
{
    const GrowingStream::Extent now = m_stream.Now(m_abort);
    if (now.state != GrowingStream::State::Complete || now.generation != m_generation)
        return -1;
    return now.available;
}

int GrowingInputIo::ReadPacket(void* opaque, std::uint8_t* buffer, int size)
{
    return static_cast<GrowingInputIo*>(opaque)->Read(buffer, size);
}

std::int64_t GrowingInputIo::SeekTo(void* opaque, std::int64_t offset, int whence)
{
    return static_cast<GrowingInputIo*>(opaque)->Seek(offset, whence);
}

GrowingInputIo::Stop GrowingInputIo::StopFor(const GrowingStream::Extent& extent) const
{
    if (extent.state == GrowingStream::State::Aborted)
        return Stop::Aborted;
    if (extent.generation != m_generation)
        return Stop::Restarted;
    return Stop::None;
}

int GrowingInputIo::StopWith(Stop stop)
{
    m_stop = stop;
    return AVERROR_EXIT;
}

bool GrowingInputIo::WaitFor(std::int64_t end, GrowingStream::Extent& extent)
{
    for (;;) {
        extent = m_stream.WaitBeyond(end - 1, m_generation, m_abort);
        if (const Stop stop = StopFor(extent); stop != Stop::None) {
            StopWith(stop);
            return false;
        }
        if (extent.available >= end || extent.state == GrowingStream::State::Complete)
            return true;
    }
}

int GrowingInputIo::Read(std::uint8_t* buffer, int size)
{
    if (m_stop != Stop::None)
        return AVERROR_EXIT;
    GrowingStream::Extent extent;
    if (!WaitFor(m_pos + 1, extent))
        return AVERROR_EXIT;
    if (extent.available <= m_pos)
        return AVERROR_EOF;
    const auto want = static_cast<std::size_t>(std::min<std::int64_t>(size, extent.available - m_pos));
    ssize_t got;
    do {
        got = ::pread(m_fd, buffer, want, m_pos);
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        return AVERROR(errno);
    // A restart truncates the file after it counts a new generation: if the
    // generation is still ours, so are the bytes just read.
    if (const Stop stop = StopFor(m_stream.Now(m_abort)); stop != Stop::None)
        return StopWith(stop);
    // Fewer bytes on disk than reported, in the same generation.
    if (got == 0)
        return AVERROR(EIO);
    m_pos += got;
    return static_cast<int>(got);
}

std::int64_t GrowingInputIo::Seek(std::int64_t offset, int whence)
{
    if (m_stop != Stop::None)
        return AVERROR_EXIT;
    const GrowingStream::Extent now = m_stream.Now(m_abort);
    if (const Stop stop = StopFor(now); stop != Stop::None)
        return StopWith(stop);
    const bool whole = now.state == GrowingStream::State::Complete;
    std::int64_t target = 0;
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
        return whole ? now.available : AVERROR(ENOSYS);
    case SEEK_END:
        if (!whole)
            return AVERROR(ENOSYS);
        target = now.available + offset;
        break;
    case SEEK_SET:
        target = offset;
        break;
    case SEEK_CUR:
        target = m_pos + offset;
        break;
    default:
        return AVERROR(EINVAL);
    }
    if (target < 0)
        return AVERROR(EINVAL);
    // Past what has arrived: wait until it has. Past the end of a whole file
    // is allowed, as for a plain file; reads there find the end.
    GrowingStream::Extent extent;
    if (!WaitFor(target, extent))
        return AVERROR_EXIT;
    m_pos = target;
    return target;
}

} // namespace convert
