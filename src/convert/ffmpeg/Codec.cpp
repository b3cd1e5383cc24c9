/*
 * Wraps FFmpeg's send/receive codec calls for the pipes: it opens a decoder from a stream's
 * parameters, then decodes packets or encodes frames and hands each output to the caller's sink.
 * Each call drains everything the codec has ready, so the next send is not refused as full, and a
 * null input flushes. The frame or packet is unreferenced after each sink call, so a sink cannot
 * keep its contents.
 */
#include "convert/ffmpeg/Codec.h"

namespace convert {

Status OpenDecoder(const AVStream* stream, const QString& step, CodecContextPtr& decoder)
{
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) {
        const char* name = avcodec_get_name(stream->codecpar->codec_id);
        return Failure{step, QStringLiteral("no decoder for %1").arg(QString::fromUtf8(name))};
    }
    decoder.reset(avcodec_alloc_context3(codec));
    if (!decoder)
        return AvFailure(step, AVERROR(ENOMEM));
    int result = avcodec_parameters_to_context(decoder.get(), stream->codecpar);
    if (result < 0)
        return AvFailure(step, result);
    // Decoded stamps stay in the stream's time base; AudioPipe rescales them from pkt_timebase.
    decoder->pkt_timebase = stream->time_base;
    // 0 lets the library choose the thread count.
    decoder->thread_count = 0;
    result = avcodec_open2(decoder.get(), codec, nullptr);
    if (result < 0)
        return AvFailure(step, result);
    return std::nullopt;
}

Status Decode(AVCodecContext* decoder, const AVPacket* packet, AVFrame* frame,
              const FrameSink& sink, const QString& step)
{
    int result = avcodec_send_packet(decoder, packet);
    // A damaged packet is skipped, not fatal to the conversion.
    if (result == AVERROR_INVALIDDATA)
        return std::nullopt;
    // Every call drains the decoder, so it never refuses input (EAGAIN);
    // EOF means it was drained already.
    if (result < 0 && result != AVERROR_EOF)
        return AvFailure(step, result);
    for (;;) {
        result = avcodec_receive_frame(decoder, frame);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return std::nullopt;
        // A damaged frame is skipped and receiving goes on.
        if (result == AVERROR_INVALIDDATA)
            continue;
        if (result < 0)
            return AvFailure(step, result);
        Status status = sink(frame);
        av_frame_unref(frame);
        if (status)
            return status;
    }
}

Status Encode(AVCodecContext* encoder, const AVFrame* frame, AVPacket* packet,
              const PacketSink& sink, const QString& step)
{
    int result = avcodec_send_frame(encoder, frame);
    // A second flush (null frame) returns EOF, which counts as done.
    if (result < 0 && !(result == AVERROR_EOF && !frame))
        return AvFailure(step, result);
    for (;;) {
        result = avcodec_receive_packet(encoder, packet);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return std::nullopt;
        if (result < 0)
            return AvFailure(step, result);
        Status status = sink(packet);
        av_packet_unref(packet);
        if (status)
            return status;
    }
}

} // namespace convert
