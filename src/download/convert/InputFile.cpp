#include "download/convert/InputFile.h"

#include "download/convert/Interrupt.h"

#include <algorithm>
#include <cstring>

namespace convert {

QByteArray FileUrl(const QByteArray& path)
{
    // Without the prefix "a:b.flv" would name a protocol "a".
    return QByteArrayLiteral("file:") + path;
}

Status InputFile::Open(const QByteArray& path, const std::atomic<bool>* abort)
{
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw)
        return AvFailure(QStringLiteral("open input"), AVERROR(ENOMEM));
    raw->interrupt_callback = InterruptFor(abort);
    // On failure the library frees the context.
    int result = avformat_open_input(&raw, FileUrl(path).constData(), nullptr, nullptr);
    if (result < 0)
        return AvFailure(QStringLiteral("open input"), result);
    m_context.reset(raw);

    result = avformat_find_stream_info(m_context.get(), nullptr);
    if (result < 0)
        return AvFailure(QStringLiteral("analyse input"), result);

    for (unsigned i = 0; i < m_context->nb_streams; ++i) {
        AVStream* stream = m_context->streams[i];
        const AVCodecParameters* parameters = stream->codecpar;
        stream->discard = AVDISCARD_ALL;
        if (parameters->codec_id == AV_CODEC_ID_NONE)
            continue;
        // Cover art is a still picture, not the film.
        if (parameters->codec_type == AVMEDIA_TYPE_VIDEO &&
            !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            m_video = static_cast<int>(i);
        else if (parameters->codec_type == AVMEDIA_TYPE_AUDIO)
            m_audio = static_cast<int>(i);
    }
    // The demuxer may skip what is not converted.
    if (m_video >= 0)
        m_context->streams[m_video]->discard = AVDISCARD_DEFAULT;
    if (m_audio >= 0)
        m_context->streams[m_audio]->discard = AVDISCARD_DEFAULT;

    m_size = m_context->pb ? avio_size(m_context->pb) : 0;
    return std::nullopt;
}

Status InputFile::Read(AVPacket* packet, bool& end)
{
    end = false;
    const int result = av_read_frame(m_context.get(), packet);
    if (result == AVERROR_EOF) {
        end = true;
        return CheckLastTag();
    }
    if (result < 0)
        return AvFailure(QStringLiteral("read input"), result);
    m_lastPos = std::max(m_lastPos, packet->pos);
    if (packet->flags & AV_PKT_FLAG_CORRUPT) {
        av_packet_unref(packet);
        return Failure{QStringLiteral("read input"),
                       QStringLiteral("the file ends in the middle of a packet")};
    }
    return std::nullopt;
}

Status InputFile::CheckLastTag()
{
    // The demuxer hands out what is left of a cut FLV tag, and for parsed
    // streams (MP3) the parser drops the mark that it was cut. So look at
    // the last tag read: its header tells how long it should be.
    AVIOContext* pb = m_context->pb;
    if (!pb || !(pb->seekable & AVIO_SEEKABLE_NORMAL) || m_size <= 0 || m_lastPos < 0 ||
        std::strcmp(m_context->iformat->name, "flv") != 0)
        return std::nullopt;
    unsigned char header[4] = {};
    if (avio_seek(pb, m_lastPos, SEEK_SET) < 0 ||
        avio_read(pb, header, sizeof header) != sizeof header)
        return std::nullopt;
    const int type = header[0] & 0x1f;
    if (type != 8 && type != 9 && type != 18)
        return std::nullopt;
    const std::int64_t dataSize = (std::int64_t{header[1]} << 16) | (header[2] << 8) | header[3];
    // Tag header of 11 bytes, then the data.
    if (m_lastPos + 11 + dataSize > m_size)
        return Failure{QStringLiteral("read input"),
                       QStringLiteral("the file ends in the middle of a packet")};
    return std::nullopt;
}

} // namespace convert
