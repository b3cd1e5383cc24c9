/*
 * Decodes a video stream and re-encodes it as MPEG-4 Part 2 tagged XVID. Prepare opens the decoder
 * and sets up the encoder from the shape ShapeFor gives, without opening it. Open then opens the
 * encoder and copies its parameters to the output stream; both must come before any Convert. Each
 * decoded picture gets an output slot from Slot and is fitted by Fit to the encoder's size, format
 * and range, turning it when needed. It is then pushed to a PipeThread that encodes it and writes
 * the packets. Flush drains the decoder, then that thread or the encoder itself.
 */
#include "convert/ffmpeg/VideoPipe.h"

#include "convert/ffmpeg/Codec.h"
#include "convert/ffmpeg/EncoderSettings.h"
#include "convert/ffmpeg/PictureTurn.h"

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>

namespace convert {

namespace {

constexpr int kMaxSide = 8191;
// Pictures waiting for the encoder: a few smooth out the decoder's uneven
// pace (a key frame, a reordered group) without holding much memory.
constexpr std::size_t kQueuedPictures = 8;

// Full-range (JPEG level) pictures: the YUVJ formats always, other formats only when their colour
// range says so.
bool FullRange(const AVFrame* picture)
{
    switch (picture->format) {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_YUVJ440P:
    case AV_PIX_FMT_YUVJ411P:
        return true;
    default:
        return picture->color_range == AVCOL_RANGE_JPEG;
    }
}

// A codec that lists no pixel formats is taken to accept any.
bool Takes(const AVCodec* codec, AVPixelFormat format)
{
    if (!codec->pix_fmts)
        return true;
    for (const AVPixelFormat* f = codec->pix_fmts; *f != AV_PIX_FMT_NONE; ++f)
        if (*f == format)
            return true;
    return false;
}

} // namespace

Status VideoPipe::Prepare(const AVStream* input, AVStream* output, const AVOutputFormat* muxer,
                         const ConvertOptions& options)
{
    const QString step = QStringLiteral("open video decoder");
    if (auto failure = OpenDecoder(input, step, m_decoder))
        return failure;
    // Kept for Slot, which rescales decoded stamps out of this time base.
    m_inputTimeBase = input->time_base;
    m_output = output;

    m_codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!m_codec)
        return Failure{QStringLiteral("open video encoder"),
                       QStringLiteral("no MPEG-4 encoder in this build")};
    m_encoder.reset(avcodec_alloc_context3(m_codec));
    m_decoded.reset(av_frame_alloc());
    m_converted.reset(av_frame_alloc());
    m_scaled.reset(av_frame_alloc());
    m_packet.reset(av_packet_alloc());
    if (!m_encoder || !m_decoded || !m_converted || !m_scaled || !m_packet)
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
    m_shape = ShapeFor(input, decoder, options);
    AVCodecContext* encoder = m_encoder.get();
    encoder->codec_tag = MKTAG('X', 'V', 'I', 'D');
    encoder->width = m_shape.width;
    encoder->height = m_shape.height;
    // The decoder's format is kept when the encoder lists it, which saves a conversion in Fit;
    // otherwise pictures are converted to YUV420P.
    encoder->pix_fmt = Takes(m_codec, decoder->pix_fmt) ? decoder->pix_fmt : AV_PIX_FMT_YUV420P;
    encoder->color_range = AVCOL_RANGE_MPEG;
    // The time base is the inverse of the frame rate, so one pts step is one frame. At 25/1 the
    // base is 1/25, and Slot's values count frames.
    encoder->time_base = AVRational{m_shape.frameRate.den, m_shape.frameRate.num};
    encoder->framerate = m_shape.frameRate;
    if (auto failure = SetEncoderSettings(encoder, options))
        return failure;
    // An unknown aspect (0/1) leaves the encoder and the output stream at their defaults.
    if (m_shape.sampleAspect.num > 0) {
        encoder->sample_aspect_ratio = m_shape.sampleAspect;
        output->sample_aspect_ratio = m_shape.sampleAspect;
    }
    // Muxers that want global headers get the codec headers in extradata instead of in the stream.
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
    // This follows avcodec_open2 so that the stream gets the opened encoder's final parameters.
    result = avcodec_parameters_from_context(m_output->codecpar, m_encoder.get());
    if (result < 0)
        return AvFailure(step, result);
    m_output->time_base = m_encoder->time_base;
    m_output->avg_frame_rate = m_encoder->framerate;
    return std::nullopt;
}

QString VideoPipe::CodecName() const
{
    return QString::fromUtf8(avcodec_get_name(m_decoder->codec_id));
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
    // A null packet drains the decoder, whose last pictures still reach EncodePicture.
    if (auto failure = Convert(nullptr, out))
        return failure;
    // Once any picture has been pushed, the thread drives the encoder, and Finish flushes it
    // there. If no picture was ever kept, the encoder is flushed here instead.
    if (m_encoderThread)
        return m_encoderThread->Finish();
    return EncodeFitted(nullptr, out);
}

Status VideoPipe::Scaler(const AVFrame* picture, const AVFrame* target)
{
    const bool fullRange = FullRange(picture);
    // The scaler is rebuilt only when the input's size, format or range changes. The target's size
    // and format are set by the encoder and the turn, so they are not compared.
    if (m_scaler && picture->width == m_scalerWidth && picture->height == m_scalerHeight &&
        picture->format == m_scalerFormat && fullRange == m_scalerFullRange)
        return std::nullopt;
    // The ranges are set before the scaler is made: set afterwards, the
    // scaler ignores them for pictures deeper than 8 bits.
    m_scaler.reset(sws_alloc_context());
    SwsContext* scaler = m_scaler.get();
    const bool made =
        scaler && av_opt_set_int(scaler, "srcw", picture->width, 0) >= 0 &&
        av_opt_set_int(scaler, "srch", picture->height, 0) >= 0 &&
        av_opt_set_int(scaler, "src_format", picture->format, 0) >= 0 &&
        av_opt_set_int(scaler, "dstw", target->width, 0) >= 0 &&
        av_opt_set_int(scaler, "dsth", target->height, 0) >= 0 &&
        av_opt_set_int(scaler, "dst_format", target->format, 0) >= 0 &&
        av_opt_set_int(scaler, "sws_flags", SWS_BICUBIC, 0) >= 0 &&
        // Players expect video levels (16-235): full-range pictures are
        // squeezed into them.
        av_opt_set_int(scaler, "src_range", fullRange ? 1 : 0, 0) >= 0 &&
        av_opt_set_int(scaler, "dst_range", 0, 0) >= 0 &&
        sws_init_context(scaler, nullptr, nullptr) >= 0;
    if (!made) {
        m_scaler.reset();
        return Failure{QStringLiteral("convert picture"),
                       QStringLiteral("cannot convert %1 pictures")
                           .arg(QString::fromUtf8(av_get_pix_fmt_name(
                               static_cast<AVPixelFormat>(picture->format))))};
    }
    m_scalerWidth = picture->width;
    m_scalerHeight = picture->height;
    m_scalerFormat = picture->format;
    m_scalerFullRange = fullRange;
    return std::nullopt;
}

Status VideoPipe::Fit(AVFrame* picture, AVFrame*& fitted)
{
    const AVCodecContext* encoder = m_encoder.get();
    const int turns = m_shape.quarterTurns;
    // The picture passes through untouched only when nothing needs changing. A full-range picture
    // still goes through the scaler to be squeezed to video levels.
    if (picture->format == encoder->pix_fmt && picture->width == encoder->width &&
        picture->height == encoder->height && turns == 0 && !FullRange(picture)) {
        fitted = picture;
        return std::nullopt;
    }
    const QString step = QStringLiteral("convert picture");
    AVFrame* target = m_converted.get();
    // Scaled in the input's orientation, then turned.
    AVFrame* scaled = turns ? m_scaled.get() : target;
    const bool across = turns % 2;
    // The encoder's queue may still hold the previous picture: this one
    // gets a buffer of its own.
    if (target->buf[0] && !av_frame_is_writable(target))
        av_frame_unref(target);
    // Allocate leaves a frame that still holds a buffer alone, so a writable target and m_scaled
    // are reused from picture to picture.
    if (auto failure = Allocate(target, encoder->width, encoder->height))
        return failure;
    if (auto failure = Allocate(scaled, across ? encoder->height : encoder->width,
                                across ? encoder->width : encoder->height))
        return failure;
    if (auto failure = Scaler(picture, scaled))
        return failure;
    const int result = sws_scale(m_scaler.get(), picture->data, picture->linesize, 0, picture->height,
                       scaled->data, scaled->linesize);
    if (result < 0)
        return AvFailure(step, result);
    if (turns)
        TurnPicture(scaled, target, turns);
    fitted = target;
    return std::nullopt;
}

Status VideoPipe::Allocate(AVFrame* frame, int width, int height) const
{
    if (frame->buf[0])
        return std::nullopt;
    frame->format = m_encoder->pix_fmt;
    frame->width = width;
    frame->height = height;
    const int result = av_frame_get_buffer(frame, 0);
    if (result < 0)
        return AvFailure(QStringLiteral("convert picture"), result);
    return std::nullopt;
}

Status VideoPipe::EncodePicture(AVFrame* picture, OutputFile& out)
{
    // Dropped pictures are neither fitted nor counted.
    const std::int64_t slot = Slot(picture);
    if (slot < 0)
        return std::nullopt;
    const std::int64_t pts = slot;
    // Moving m_nextPts past this slot is what keeps Slot's stamps strictly increasing.
    m_nextPts = pts + 1;
    ++m_pictures;

    AVFrame* fitted = nullptr;
    if (auto failure = Fit(picture, fitted))
        return failure;
    fitted->pts = pts;
    // The input's frame types would force key frames on the encoder.
    fitted->pict_type = AV_PICTURE_TYPE_NONE;
    // The thread starts with the first kept picture. Its callbacks hold out by reference, so out
    // must outlive the thread, up to Flush's Finish.
    if (!m_encoderThread)
        m_encoderThread.emplace([this, &out](const AVFrame* queued) { return EncodeFitted(queued, out); },
                                [this, &out] { return EncodeFitted(nullptr, out); }, kQueuedPictures,
                                QStringLiteral("encode video"));
    // Push takes a new reference to fitted, so target's buffer stays with the queued picture, and
    // the next Fit finds it not writable.
    return m_encoderThread->Push(fitted);
}

Status VideoPipe::EncodeFitted(const AVFrame* picture, OutputFile& out)
{
    return Encode(
        m_encoder.get(), picture, m_packet.get(),
        [&](AVPacket* packet) { return Write(packet, out); }, QStringLiteral("encode video"));
}

std::int64_t VideoPipe::Slot(const AVFrame* picture)
{
    // Timestamps in the encoder's time base counted from the first picture
    // (AVI has no start offset), strictly increasing.
    if (picture->best_effort_timestamp == AV_NOPTS_VALUE)
        return m_nextPts;
    // For example, at 25 fps with a 1/90000 input base, the stamps 0, 3600 and 7200 give slots 0,
    // 1 and 2.
    const std::int64_t scaled =
        av_rescale_q(picture->best_effort_timestamp, m_inputTimeBase, m_encoder->time_base);
    if (m_firstPts == AV_NOPTS_VALUE)
        m_firstPts = scaled;
    const std::int64_t slot = scaled - m_firstPts;
    // For example, when two stamps both land on slot 5, the first takes slot 5 and m_nextPts
    // becomes 6. The second then gets -1 with dropLate set, or slot 6 without it.
    if (slot >= m_nextPts)
        return slot;
    // Two pictures for one frame: a lowered or irregular rate keeps the
    // first; a steady stream's stamps rounded onto one frame keep both.
    return m_shape.dropLate ? -1 : m_nextPts;
}

Status VideoPipe::Write(AVPacket* packet, OutputFile& out)
{
    // Packets carry the encoder's time base, which is passed along with the stream's index.
    return out.Write(packet, m_output->index, m_encoder->time_base);
}

} // namespace convert
