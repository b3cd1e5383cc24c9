#include "convert/ffmpeg/InputFile.h"

#include "convert/ffmpeg/GrowingInputIo.h"
#include "convert/ffmpeg/Interrupt.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace convert {

namespace {

constexpr int kMemoryBufferSize = 32768;

const QString kNotFlash = QStringLiteral("not a Flash video");
const QString kDamagedHeader = QStringLiteral("the Flash video header is damaged");
const QString kCutEarly = QStringLiteral("the stream ends before its first frame");
const QString kNotVideo = QStringLiteral("not a video file");
const QString kNoSound = QStringLiteral("no sound in the file");

// Bytes of an FLV file's header and first previous-tag-size field.
constexpr std::int64_t kFlvHeadSize = 13;
constexpr std::int64_t kFlvTagHeaderSize = 11;

// Where an FLV file's header says its tags begin; -1 when the bytes are no
// FLV header.
std::int64_t FlvDataOffset(const QByteArray& head)
{
    if (!head.startsWith("FLV") || head.size() < 9)
        return -1;
    const auto byte = [&](int i) { return std::int64_t{static_cast<unsigned char>(head[i])}; };
    return byte(5) << 24 | byte(6) << 16 | byte(7) << 8 | byte(8);
}

// Why the library saw no media in a stream that starts with these bytes.
QString WhyUnrecognised(const QByteArray& head, std::int64_t size)
{
    const std::int64_t dataOffset = FlvDataOffset(head);
    if (dataOffset < 0)
        return kNotFlash;
    if (dataOffset == 9 && size < kFlvHeadSize + kFlvTagHeaderSize)
        return kCutEarly;
    return kDamagedHeader;
}

// Demuxers that show text or a still picture as a video: no video files.
bool ShowsNoFilm(const AVInputFormat* format)
{
    const QByteArray name(format->name);
    return name == "tty" || name.startsWith("image2") || name.endsWith("_pipe");
}

// Plain words first, FFmpeg's detail after them.
Failure Explained(const QString& step, const QString& words, int code)
{
    return Failure{step, words + QStringLiteral(" (") + AvErrorText(code) + QLatin1Char(')')};
}

}  // namespace

QByteArray FileUrl(const QByteArray& path)
{
    // Without the prefix "a:b.flv" would name a protocol "a".
    return QByteArrayLiteral("file:") + path;
}

// A stream in memory behind an AVIOContext that reads and seeks in it.
struct InputFile::Memory {
    QByteArray bytes;
    std::int64_t pos = 0;
    CustomIoPtr io;

    static int Read(void* opaque, std::uint8_t* buffer, int size)
    {
        auto* self = static_cast<Memory*>(opaque);
        const std::int64_t left = self->bytes.size() - self->pos;
        if (left <= 0)
            return AVERROR_EOF;
        const int take = static_cast<int>(std::min<std::int64_t>(left, size));
        std::memcpy(buffer, self->bytes.constData() + self->pos, static_cast<std::size_t>(take));
        self->pos += take;
        return take;
    }

    static std::int64_t Seek(void* opaque, std::int64_t offset, int whence)
    {
        auto* self = static_cast<Memory*>(opaque);
        const std::int64_t size = self->bytes.size();
        std::int64_t target = 0;
        switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE:
            return size;
        case SEEK_SET:
            target = offset;
            break;
        case SEEK_CUR:
            target = self->pos + offset;
            break;
        case SEEK_END:
            target = size + offset;
            break;
        default:
            return AVERROR(EINVAL);
        }
        if (target < 0 || target > size)
            return AVERROR(EINVAL);
        self->pos = target;
        return target;
    }
};

InputFile::InputFile() = default;

InputFile::~InputFile()
{
    // The context goes first: it reads through the memory's or the growing
    // file's I/O.
    m_context.reset();
    m_memory.reset();
    m_growing.reset();
}

Status InputFile::Open(const QByteArray& path, const std::atomic<bool>* abort)
{
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw)
        return AvFailure(QStringLiteral("open input"), AVERROR(ENOMEM));
    raw->interrupt_callback = InterruptFor(abort);
    m_path = path;
    return Analyse(raw, FileUrl(path).constData());
}

Status InputFile::OpenBytes(const QByteArray& bytes, const std::atomic<bool>* abort)
{
    m_memory = std::make_unique<Memory>();
    m_memory->bytes = bytes;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kMemoryBufferSize));
    if (!buffer)
        return AvFailure(QStringLiteral("open input"), AVERROR(ENOMEM));
    m_memory->io.reset(avio_alloc_context(buffer, kMemoryBufferSize, 0, m_memory.get(),
                                          &Memory::Read, nullptr, &Memory::Seek));
    if (!m_memory->io) {
        av_free(buffer);
        return AvFailure(QStringLiteral("open input"), AVERROR(ENOMEM));
    }
    return AnalyseCustom(m_memory->io.get(), abort);
}

Status InputFile::OpenGrowing(const QByteArray& path, GrowingStream& stream, const std::atomic<bool>* abort)
{
    m_path = path;
    m_growing = std::make_unique<GrowingInputIo>(stream, abort);
    if (auto failure = m_growing->Open(path))
        return failure;
    Status status = AnalyseCustom(m_growing->Context(), abort);
    // Whatever the demuxer made of a read that was cut off, the reason is
    // the download's.
    if (Status stopped = DownloadStopped())
        return stopped;
    return status;
}

Status InputFile::AnalyseCustom(AVIOContext* io, const std::atomic<bool>* abort)
{
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw)
        return AvFailure(QStringLiteral("open input"), AVERROR(ENOMEM));
    raw->interrupt_callback = InterruptFor(abort);
    raw->pb = io;
    raw->flags |= AVFMT_FLAG_CUSTOM_IO;
    return Analyse(raw, "");
}

Status InputFile::DownloadStopped() const
{
    if (!m_growing)
        return std::nullopt;
    switch (m_growing->Stopped()) {
    case GrowingInputIo::Stop::None:
        return std::nullopt;
    case GrowingInputIo::Stop::Aborted:
        return AvFailure(QStringLiteral("read input"), AVERROR_EXIT);
    case GrowingInputIo::Stop::Restarted:
        return Failure{QStringLiteral("read input"), QStringLiteral("the download started again")};
    }
    return std::nullopt;
}

std::int64_t InputFile::Size() const
{
    if (m_size <= 0 && m_growing)
        return m_growing->WholeSize();
    return m_size;
}

Status InputFile::Analyse(AVFormatContext* raw, const char* url)
{
    // On failure the library frees the context.
    int result = avformat_open_input(&raw, url, nullptr, nullptr);
    if (result == AVERROR_INVALIDDATA)
        return Unrecognised(result);
    if (result < 0)
        return AvFailure(QStringLiteral("open input"), result);
    m_context.reset(raw);
    if (m_origin == InputOrigin::Other && m_use != InputUse::Sound &&
        ShowsNoFilm(m_context->iformat))
        return Failure{QStringLiteral("open input"), kNotVideo, true};

    result = avformat_find_stream_info(m_context.get(), nullptr);
    if (result == AVERROR_EOF)
        return Explained(QStringLiteral("analyse input"), kCutEarly, result);
    if (result < 0)
        return AvFailure(QStringLiteral("analyse input"), result);

    PickStreams();
    if (m_use == InputUse::Sound)
        return TakeSoundOnly();
    if (m_use == InputUse::Picture)
        m_audio = -1;
    if (m_video < 0 && m_origin == InputOrigin::Other)
        return Failure{QStringLiteral("analyse input"), kNotVideo, true};
    if (m_video < 0)
        return Failure{QStringLiteral("analyse input"), QStringLiteral("no video in the stream")};
    // Analysis decodes the first picture to learn its size: tell why it
    // could not.
    const AVCodecParameters* video = m_context->streams[m_video]->codecpar;
    if (video->width <= 0 || video->height <= 0) {
        m_size = m_context->pb ? avio_size(m_context->pb) : 0;
        const std::int64_t dataOffset = FlvDataOffset(Head());
        // The first tag follows the header and a previous-tag-size of 0.
        if (dataOffset > 0 && TagsCut(dataOffset + 4))
            return Failure{QStringLiteral("analyse input"), kCutEarly};
        return Failure{QStringLiteral("analyse input"),
                       QStringLiteral("no picture in the stream can be decoded (%1 video)")
                           .arg(QString::fromUtf8(avcodec_get_name(video->codec_id)))};
    }
    // The demuxer may skip what is not converted.
    m_context->streams[m_video]->discard = AVDISCARD_DEFAULT;
    if (m_audio >= 0)
        m_context->streams[m_audio]->discard = AVDISCARD_DEFAULT;

    m_size = m_context->pb ? avio_size(m_context->pb) : 0;
    return std::nullopt;
}

Status InputFile::TakeSoundOnly()
{
    m_video = -1;
    if (m_audio < 0)
        return Failure{QStringLiteral("analyse input"), kNoSound};
    m_context->streams[m_audio]->discard = AVDISCARD_DEFAULT;
    m_size = m_context->pb ? avio_size(m_context->pb) : 0;
    return std::nullopt;
}

Status InputFile::Unrecognised(int code) const
{
    if (m_use == InputUse::Sound)
        return Explained(QStringLiteral("open input"), QStringLiteral("not a sound or video file"),
                         code);
    const QByteArray head = Head();
    // A site's stream, or a file that is one, is told in a Flash video's
    // terms: cut, damaged or no Flash at all.
    if (m_origin == InputOrigin::SiteStream || head.startsWith("FLV")) {
        const QString why = WhyUnrecognised(head, HeadFileSize());
        Failure failure = Explained(QStringLiteral("open input"), why, code);
        failure.notMedia = why == kNotFlash;
        return failure;
    }
    return Failure{QStringLiteral("open input"), kNotVideo, true};
}

void InputFile::PickStreams()
{
    const bool takeLast = m_origin == InputOrigin::SiteStream;
    const auto pick = [&](int& index, const AVStream* stream, int i) {
        if (takeLast || index < 0 ||
            ((stream->disposition & AV_DISPOSITION_DEFAULT) &&
             !(m_context->streams[index]->disposition & AV_DISPOSITION_DEFAULT)))
            index = i;
    };
    for (unsigned i = 0; i < m_context->nb_streams; ++i) {
        AVStream* stream = m_context->streams[i];
        const AVCodecParameters* parameters = stream->codecpar;
        stream->discard = AVDISCARD_ALL;
        if (parameters->codec_id == AV_CODEC_ID_NONE)
            continue;
        // Cover art is a still picture, not the film.
        if (parameters->codec_type == AVMEDIA_TYPE_VIDEO &&
            !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            pick(m_video, stream, static_cast<int>(i));
        else if (parameters->codec_type == AVMEDIA_TYPE_AUDIO)
            pick(m_audio, stream, static_cast<int>(i));
    }
}

Status InputFile::Read(AVPacket* packet, bool& end)
{
    end = false;
    const int result = av_read_frame(m_context.get(), packet);
    // A read cut off by the download's end may still give a packet (cut
    // short, or marked corrupt): none of it counts.
    if (Status stopped = DownloadStopped()) {
        av_packet_unref(packet);
        return stopped;
    }
    if (result == AVERROR_EOF) {
        end = true;
        // A growing file ends only once it is whole: its size is known now.
        if (m_growing)
            m_size = m_growing->WholeSize();
        if (TagsCut(m_lastPos))
            m_endedEarly = QStringLiteral("the stream ends in the middle of a packet");
        return std::nullopt;
    }
    if (result == AVERROR_EXIT)
        return AvFailure(QStringLiteral("read input"), result);
    if (result < 0) {
        // Converted until reading failed: what came before is kept.
        end = true;
        m_endedEarly = QStringLiteral("the stream cannot be read on (") + AvErrorText(result) +
                       QLatin1Char(')');
        return std::nullopt;
    }
    m_lastPos = std::max(m_lastPos, packet->pos);
    if (packet->flags & AV_PKT_FLAG_CORRUPT) {
        // What is left of a packet cut by the end of the file: not decoded.
        av_packet_unref(packet);
        end = true;
        m_endedEarly = QStringLiteral("the stream ends in the middle of a packet");
    }
    return std::nullopt;
}

QByteArray InputFile::Head() const
{
    if (m_memory)
        return m_memory->bytes.left(kFlvHeadSize);
    // Only a plain file can be read again from its start.
    QFile file(QFile::decodeName(m_path));
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly))
        return {};
    return file.read(kFlvHeadSize);
}

std::int64_t InputFile::HeadFileSize() const
{
    return m_memory ? m_memory->bytes.size() : QFileInfo(QFile::decodeName(m_path)).size();
}

bool InputFile::TagsCut(std::int64_t from)
{
    // The demuxer hands out what is left of a cut FLV tag, for parsed
    // streams (MP3) the parser drops the mark that it was cut, and a tag
    // header cut short gives no packet at all. So walk the tags from the
    // last one read to the end of the file: each header tells how long its
    // tag should be. A growing file is read as a pipe, but seeks back
    // inside it once it is whole.
    AVIOContext* pb = m_context->pb;
    if (!pb || !((pb->seekable & AVIO_SEEKABLE_NORMAL) || m_growing) || m_size <= 0 || from < 0 ||
        std::strcmp(m_context->iformat->name, "flv") != 0)
        return false;
    std::int64_t pos = from;
    while (pos < m_size) {
        if (pos + kFlvTagHeaderSize > m_size)
            return true;
        unsigned char header[4] = {};
        if (avio_seek(pb, pos, SEEK_SET) < 0 ||
            avio_read(pb, header, sizeof header) != sizeof header)
            return false;
        const int type = header[0] & 0x1f;
        if (type != 8 && type != 9 && type != 18)
            return false;
        const std::int64_t dataSize =
            (std::int64_t{header[1]} << 16) | (header[2] << 8) | header[3];
        const std::int64_t end = pos + kFlvTagHeaderSize + dataSize;
        if (end > m_size)
            return true;
        // The previous-tag-size field after the data carries nothing to keep.
        pos = end + 4;
    }
    return false;
}

} // namespace convert
