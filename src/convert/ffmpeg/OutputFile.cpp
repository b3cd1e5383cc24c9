#include "convert/ffmpeg/OutputFile.h"

#include "convert/ffmpeg/InputFile.h"
#include "convert/ffmpeg/Interrupt.h"

namespace convert {

OutputFile::~OutputFile()
{
    Discard();
}

Status OutputFile::Create(const QByteArray& path, const std::atomic<bool>* abort)
{
    m_path = path;
    // The job always asks for ".avi"; any other name still gets an AVI file
    // rather than a failure.
    const AVOutputFormat* format = av_guess_format(nullptr, path.constData(), nullptr);
    if (!format)
        format = av_guess_format("avi", nullptr, nullptr);
    if (!format)
        return Failure{QStringLiteral("create output"),
                       QStringLiteral("no AVI muxer in this build")};

    AVFormatContext* raw = nullptr;
    const int result = avformat_alloc_output_context2(&raw, format, nullptr, nullptr);
    if (result < 0)
        return AvFailure(QStringLiteral("create output"), result);
    m_context.reset(raw);
    m_context->interrupt_callback = InterruptFor(abort);
    return std::nullopt;
}

AVStream* OutputFile::AddStream()
{
    AVStream* stream = avformat_new_stream(m_context.get(), nullptr);
    if (stream)
        m_lastDts.push_back(AV_NOPTS_VALUE);
    return stream;
}

Status OutputFile::Open()
{
    if (auto failure = m_temp.Create(m_path, QStringLiteral("open output file")))
        return failure;

    AVIOContext* io = nullptr;
    int result = avio_open2(&io, FileUrl(m_temp.Path()).constData(), AVIO_FLAG_WRITE,
                            &m_context->interrupt_callback, nullptr);
    if (result < 0)
        return AvFailure(QStringLiteral("open output file"), result);
    m_io.reset(io);
    m_context->pb = io;

    result = avformat_write_header(m_context.get(), nullptr);
    if (result < 0)
        return AvFailure(QStringLiteral("write header"), result);
    return std::nullopt;
}

Status OutputFile::Write(AVPacket* packet, int stream, AVRational encoderTimeBase)
{
    std::lock_guard lock(m_writing);
    packet->stream_index = stream;
    av_packet_rescale_ts(packet, encoderTimeBase, m_context->streams[stream]->time_base);

    // The encoders are fed strictly increasing timestamps; this only guards
    // the AVI index against a rounding collision.
    std::int64_t& last = m_lastDts[stream];
    if (packet->dts == AV_NOPTS_VALUE)
        packet->dts = packet->pts;
    if (last != AV_NOPTS_VALUE && packet->dts <= last)
        packet->dts = last + 1;
    if (packet->pts == AV_NOPTS_VALUE || packet->pts < packet->dts)
        packet->pts = packet->dts;
    last = packet->dts;

    // The interleaving writer orders audio and video by time across the
    // streams, which the AVI index and players expect; the encoders' small
    // delays would otherwise leave the chunks slightly out of order.
    const int result = av_interleaved_write_frame(m_context.get(), packet);
    av_packet_unref(packet);
    if (result < 0)
        return AvFailure(QStringLiteral("write packet"), result);
    return std::nullopt;
}

Status OutputFile::Finish()
{
    int result = av_write_trailer(m_context.get());
    if (result < 0)
        return AvFailure(QStringLiteral("write trailer"), result);

    m_context->pb = nullptr;
    AVIOContext* io = m_io.release();
    // Closing flushes: a full disk shows here.
    result = avio_closep(&io);
    if (result < 0)
        return AvFailure(QStringLiteral("close output file"), result);

    return m_temp.Commit(QStringLiteral("rename output file"));
}

void OutputFile::Discard()
{
    if (m_context)
        m_context->pb = nullptr;
    // The file closes before the temporary file's member removes it.
    m_io.reset();
}

} // namespace convert
