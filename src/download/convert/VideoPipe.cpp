/*
 * Re-encodes a video stream to MPEG-4 Part 2 tagged XVID for the AVI. Prepare opens the decoder
 * and sets the encoder up from the decoded size, frame rate and aspect. Open then opens the
 * encoder and copies its parameters and time base to the output stream. Convert sends each input
 * packet through decoder, scaler and encoder to the output file, and Flush drains decoder and
 * encoder at the end. One converted frame, one cached scaler and the timestamp counters persist
 * across calls for the whole stream.
 */
#include "download/convert/VideoPipe.h"

#include "download/convert/Codec.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <algorithm>

namespace convert {

namespace {

constexpr int kMaxSide = 8191;

// The input's base frame rate; the averaged one or 25 fps when the demuxer
// could not tell. MPEG-4 caps the time base denominator at 65535.
AVRational FrameRate(const AVStream* input)
{
    // The base rate is tried before the average; a rate whose numerator exceeds 65535 is skipped
    // because it becomes the time base's denominator, so a base rate of 90000/1 falls through to
    // the average.
    for (AVRational rate : {input->r_frame_rate, input->avg_frame_rate})
        if (rate.num > 0 && rate.den > 0 && rate.num <= 65535)
            return rate;
    return AVRational{25, 1};
}

bool Takes(const AVCodec* codec, AVPixelFormat format)
{
    // A codec that lists no pixel formats is taken to accept any.
    if (!codec->pix_fmts)
        return true;
    for (const AVPixelFormat* f = codec->pix_fmts; *f != AV_PIX_FMT_NONE; ++f)
        if (*f == format)
            return true;
    return false;
}

} // namespace

Status VideoPipe::Prepare(const AVStream* input, AVStream* output, const AVOutputFormat* muxer)
{
    const QString step = QStringLiteral("open video decoder");
    if (auto failure = OpenDecoder(input, step, m_decoder))
        return failure;
    m_inputTimeBase = input->time_base;
    m_output = output;

    m_codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!m_codec)
        return Failure{QStringLiteral("open video encoder"),
                       QStringLiteral("no MPEG-4 encoder in this build")};
    m_encoder.reset(avcodec_alloc_context3(m_codec));
    m_decoded.reset(av_frame_alloc());
    m_converted.reset(av_frame_alloc());
    m_packet.reset(av_packet_alloc());
    if (!m_encoder || !m_decoded || !m_converted || !m_packet)
        return AvFailure(QStringLiteral("open video encoder"), AVERROR(ENOMEM));

    const AVCodecContext* decoder = m_decoder.get();
    if (decoder->width <= 0 || decoder->height <= 0)
        return Failure{QStringLiteral("open video encoder"),
                       QStringLiteral("the picture size is unknown")};
    // MPEG-4 Part 2 writes sizes in 13 bits; a claimed size beyond that
    // would only make the encoder allocate for nothing.
    if (decoder->width > kMaxSide || decoder->height > kMaxSide)
        return Failure{QStringLiteral("open video encoder"),
                       QStringLiteral("the picture size %1 x %2 is too large")
                           .arg(decoder->width)
                           .arg(decoder->height)};
    const AVRational rate = FrameRate(input);
    AVCodecContext* encoder = m_encoder.get();
    encoder->codec_tag = MKTAG('X', 'V', 'I', 'D');
    encoder->width = decoder->width;
    encoder->height = decoder->height;
    // The decoder's own format when the encoder lists it, so Fit need not convert; any other
    // format is converted to YUV420P.
    encoder->pix_fmt = Takes(m_codec, decoder->pix_fmt) ? decoder->pix_fmt : AV_PIX_FMT_YUV420P;
    encoder->max_b_frames = 0;
    encoder->has_b_frames = 0;
    // The time base is the rate inverted: 30000/1001 fps gives 1001/30000, one tick per frame.
    encoder->time_base = AVRational{rate.den, rate.num};
    encoder->framerate = rate;
    // Three bits a second per pixel: 640 x 360 gives 691,200 bits per second.
    encoder->bit_rate = std::int64_t{decoder->width} * decoder->height * 3;
    if (decoder->sample_aspect_ratio.num > 0) {
        encoder->sample_aspect_ratio = decoder->sample_aspect_ratio;
        output->sample_aspect_ratio = decoder->sample_aspect_ratio;
    }
    // Slice threads: the stream stays one plain MPEG-4 ASP stream without
    // B-frames.
    encoder->thread_count = 0;
    // Set before Open, since the encoder puts its headers into extradata only when it is opened
    // with this flag.
    if (muxer->flags & AVFMT_GLOBALHEADER)
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    return std::nullopt;
}

Status VideoPipe::Open()
{
    const QString step = QStringLiteral("open video encoder");
    int result = avcodec_open2(m_encoder.get(), m_codec, nullptr);
    if (result < 0)
        return AvFailure(step, result);
    result = avcodec_parameters_from_context(m_output->codecpar, m_encoder.get());
    if (result < 0)
        return AvFailure(step, result);
    // Taken after opening, so the output gets the extradata and settings the opened encoder holds;
    // packets are later written in this time base.
    m_output->time_base = m_encoder->time_base;
    m_output->avg_frame_rate = m_encoder->framerate;
    return std::nullopt;
}

Status VideoPipe::Convert(const AVPacket* packet, OutputFile& out)
{
    return Decode(
        m_decoder.get(), packet, m_decoded.get(),
        [&](AVFrame* picture) { return EncodePicture(picture, out); },
        QStringLiteral("decode video"));
}

Status VideoPipe::Flush(OutputFile& out)
{
    // The decoder is drained first, so its last pictures reach the encoder before the encoder
    // itself is drained with a null frame.
    if (auto failure = Convert(nullptr, out))
        return failure;
    return Encode(
        m_encoder.get(), nullptr, m_packet.get(),
        [&](AVPacket* packet) { return Write(packet, out); }, QStringLiteral("encode video"));
}

Status VideoPipe::Fit(AVFrame* picture, AVFrame*& fitted)
{
    const AVCodecContext* encoder = m_encoder.get();
    // A picture already in the encoder's format and size goes to the encoder as it is, with no
    // copy.
    if (picture->format == encoder->pix_fmt && picture->width == encoder->width &&
        picture->height == encoder->height) {
        fitted = picture;
        return std::nullopt;
    }
    const QString step = QStringLiteral("convert picture");
    // Cached: rebuilt only if the input's picture format or size changes.
    m_scaler.reset(sws_getCachedContext(m_scaler.release(), picture->width, picture->height,
                                        static_cast<AVPixelFormat>(picture->format), encoder->width,
                                        encoder->height, encoder->pix_fmt, SWS_BICUBIC, nullptr,
                                        nullptr, nullptr));
    if (!m_scaler)
        return Failure{step, QStringLiteral("cannot convert %1 pictures")
                                 .arg(QString::fromUtf8(av_get_pix_fmt_name(
                                     static_cast<AVPixelFormat>(picture->format))))};
    AVFrame* target = m_converted.get();
    // The target buffer is allocated once, at the encoder's size and format, for the first picture
    // that needs converting.
    if (!target->buf[0]) {
        target->format = encoder->pix_fmt;
        target->width = encoder->width;
        target->height = encoder->height;
        const int result = av_frame_get_buffer(target, 0);
        if (result < 0)
            return AvFailure(step, result);
    }
    // The encoder may still hold the previous picture.
    int result = av_frame_make_writable(target);
    if (result < 0)
        return AvFailure(step, result);
    result = sws_scale(m_scaler.get(), picture->data, picture->linesize, 0, picture->height,
                       target->data, target->linesize);
    if (result < 0)
        return AvFailure(step, result);
    fitted = target;
    return std::nullopt;
}

Status VideoPipe::EncodePicture(AVFrame* picture, OutputFile& out)
{
    // Timestamps in the encoder's time base counted from the first picture
    // (AVI has no start offset), strictly increasing so no picture is lost
    // when the input's millisecond stamps round onto one frame slot.
    std::int64_t pts = m_nextPts;
    // A picture without a stamp takes the next free slot. With input time base 1/1000 and encoder
    // 1/25, stamps 2000, 2040 and 2050 ms scale to 50, 51 and 51; they become 0 and 1, and the
    // third moves to 2 rather than landing on 1.
    if (picture->best_effort_timestamp != AV_NOPTS_VALUE) {
        const std::int64_t scaled =
            av_rescale_q(picture->best_effort_timestamp, m_inputTimeBase, m_encoder->time_base);
        if (m_firstPts == AV_NOPTS_VALUE)
            m_firstPts = scaled;
        pts = std::max(scaled - m_firstPts, m_nextPts);
    }
    m_nextPts = pts + 1;
    ++m_pictures;

    AVFrame* fitted = nullptr;
    if (auto failure = Fit(picture, fitted))
        return failure;
    fitted->pts = pts;
    // The input's frame types would force key frames on the encoder.
    fitted->pict_type = AV_PICTURE_TYPE_NONE;
    return Encode(
        m_encoder.get(), fitted, m_packet.get(),
        [&](AVPacket* packet) { return Write(packet, out); }, QStringLiteral("encode video"));
}

Status VideoPipe::Write(AVPacket* packet, OutputFile& out)
{
    // The packet's stamps are in the encoder's time base, which out.Write gets together with the
    // output stream's index.
    return out.Write(packet, m_output->index, m_encoder->time_base);
}

} // namespace convert
