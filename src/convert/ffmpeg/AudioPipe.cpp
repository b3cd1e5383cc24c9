#include "convert/ffmpeg/AudioPipe.h"

#include "convert/ffmpeg/AudioEncoder.h"
#include "convert/ffmpeg/Codec.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace convert {

namespace {

// Frames for encoders that take any size (PCM).
constexpr int kAnySizeFrame = 4096;

// A first sound further than this from the first picture is stamped on
// another clock than the pictures: it then starts with them.
constexpr std::int64_t kMaxPlacingSeconds = 60;

// Full scale of float samples.
constexpr float kFullScale = 1.0f;

// Float sound from a damaged stream can hold NaN, infinities or values far
// beyond full scale; LAME then fails an assertion and ends the whole
// process. Such samples become silence or full scale. Other formats cannot
// hold them.
Status KeepSamplesInRange(AVFrame* frame)
{
    const auto format = static_cast<AVSampleFormat>(frame->format);
    if (av_get_packed_sample_fmt(format) != AV_SAMPLE_FMT_FLT)
        return std::nullopt;
    const int planes = av_sample_fmt_is_planar(format) ? frame->ch_layout.nb_channels : 1;
    const int perPlane = frame->nb_samples * (planes == 1 ? frame->ch_layout.nb_channels : 1);
    bool writable = false;
    for (int plane = 0; plane < planes; ++plane) {
        for (int i = 0; i < perPlane; ++i) {
            float sample = reinterpret_cast<const float*>(frame->extended_data[plane])[i];
            if (std::isfinite(sample) && std::fabs(sample) <= kFullScale)
                continue;
            if (!writable) {
                // The decoder's own frame may be shared: copy before changing.
                const int result = av_frame_make_writable(frame);
                if (result < 0)
                    return AvFailure(QStringLiteral("encode audio"), result);
                writable = true;
            }
            sample = std::isnan(sample) ? 0.0f : std::clamp(sample, -kFullScale, kFullScale);
            reinterpret_cast<float*>(frame->extended_data[plane])[i] = sample;
        }
    }
    return std::nullopt;
}

} // namespace

Status AudioPipe::Prepare(const AVStream* input, AVStream* output, const AVOutputFormat* muxer,
                         InputOrigin origin)
{
    m_origin = origin;
    if (auto failure = OpenDecoder(input, QStringLiteral("open audio decoder"), m_decoder))
        return failure;
    m_output = output;
    m_muxer = muxer;
    m_decoded.reset(av_frame_alloc());
    m_packet.reset(av_packet_alloc());
    if (!m_decoded || !m_packet)
        return AvFailure(QStringLiteral("open audio decoder"), AVERROR(ENOMEM));
    return std::nullopt;
}

Status AudioPipe::Open()
{
    if (auto failure = OpenAudioEncoder(m_decoder.get(), m_muxer, m_origin, m_encoder, m_asMp3))
        return failure;
    const QString step = QStringLiteral("open audio encoder");
    const int result = avcodec_parameters_from_context(m_output->codecpar, m_encoder.get());
    if (result < 0)
        return AvFailure(step, result);
    m_output->time_base = m_encoder->time_base;
    return m_queue.Open(m_encoder.get());
}

bool AudioPipe::TakesAnySize() const
{
    return m_encoder->frame_size <= 0 ||
           (m_encoder->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
}

Status AudioPipe::Convert(const AVPacket* packet, OutputFile& out)
{
    return Decode(
        m_decoder.get(), packet, m_decoded.get(),
        [&](AVFrame* frame) { return Take(frame, out); }, QStringLiteral("decode audio"));
}

Status AudioPipe::Take(AVFrame* frame, OutputFile& out)
{
    if (m_start != AV_NOPTS_VALUE && !m_placed) {
        m_placed = true;
        if (auto failure = Place(frame, out))
            return failure;
    }
    if (m_toCut > 0 && !CutLead(frame))
        return std::nullopt;
    // The common case (MP3 to MP3) needs no copy: the decoder's frame
    // already fits the encoder.
    if (m_queue.PassesBy(frame) &&
        (TakesAnySize() ? frame->nb_samples <= kAnySizeFrame
                        : frame->nb_samples == m_encoder->frame_size))
        return EncodeFrame(frame, out);
    if (auto failure = m_queue.Push(frame))
        return failure;
    return EncodeQueued(false, out);
}

Status AudioPipe::Place(const AVFrame* frame, OutputFile& out)
{
    std::int64_t stamp = frame->best_effort_timestamp;
    if (stamp == AV_NOPTS_VALUE)
        stamp = frame->pts;
    if (stamp == AV_NOPTS_VALUE || frame->sample_rate <= 0)
        return std::nullopt;
    // In the decoded sound's samples.
    const AVRational rate{1, frame->sample_rate};
    const std::int64_t lead = av_rescale_q(stamp, m_decoder->pkt_timebase, rate) -
                              av_rescale_q(m_start, AV_TIME_BASE_Q, rate);
    if (std::abs(lead) > kMaxPlacingSeconds * frame->sample_rate)
        return std::nullopt;
    if (lead < 0) {
        m_toCut = -lead;
        return std::nullopt;
    }
    // The silence in encoder-sized pieces, coded as it comes.
    std::int64_t silence = av_rescale(lead, m_encoder->sample_rate, frame->sample_rate);
    const int piece = TakesAnySize() ? kAnySizeFrame : m_encoder->frame_size;
    while (silence > 0) {
        const int count = static_cast<int>(std::min<std::int64_t>(silence, piece));
        if (auto failure = m_queue.PushSilence(count))
            return failure;
        if (auto failure = EncodeQueued(false, out))
            return failure;
        silence -= count;
    }
    return std::nullopt;
}

bool AudioPipe::CutLead(AVFrame* frame)
{
    if (m_toCut >= frame->nb_samples) {
        m_toCut -= frame->nb_samples;
        return false;
    }
    // The frame's buffers stay as they are; its planes start later.
    const auto format = static_cast<AVSampleFormat>(frame->format);
    const int channels = frame->ch_layout.nb_channels;
    const bool planar = av_sample_fmt_is_planar(format);
    const int planes = planar ? channels : 1;
    const std::int64_t bytes =
        m_toCut * av_get_bytes_per_sample(format) * (planar ? 1 : channels);
    for (int plane = 0; plane < planes; ++plane) {
        frame->extended_data[plane] += bytes;
        if (frame->extended_data != frame->data && plane < AV_NUM_DATA_POINTERS)
            frame->data[plane] += bytes;
    }
    frame->nb_samples -= static_cast<int>(m_toCut);
    m_toCut = 0;
    return true;
}

Status AudioPipe::EncodeQueued(bool atEnd, OutputFile& out)
{
    const int frameSize = TakesAnySize() ? kAnySizeFrame : m_encoder->frame_size;
    while (m_queue.Size() >= frameSize || (atEnd && m_queue.Size() > 0)) {
        // The library pads a short last frame with silence for encoders that
        // cannot take one.
        FramePtr frame;
        if (auto failure = m_queue.Pop(std::min(frameSize, m_queue.Size()), frame))
            return failure;
        if (auto failure = EncodeFrame(frame.get(), out))
            return failure;
    }
    return std::nullopt;
}

Status AudioPipe::EncodeFrame(AVFrame* frame, OutputFile& out)
{
    if (auto failure = KeepSamplesInRange(frame))
        return failure;
    frame->pts = m_samplesIn;
    m_samplesIn += frame->nb_samples;
    return Encode(
        m_encoder.get(), frame, m_packet.get(),
        [&](AVPacket* packet) { return Write(packet, out); }, QStringLiteral("encode audio"));
}

Status AudioPipe::Flush(OutputFile& out)
{
    if (auto failure = Convert(nullptr, out))
        return failure;
    if (auto failure = m_queue.Drain())
        return failure;
    if (auto failure = EncodeQueued(true, out))
        return failure;
    return Encode(
        m_encoder.get(), nullptr, m_packet.get(),
        [&](AVPacket* packet) { return Write(packet, out); }, QStringLiteral("encode audio"));
}

Status AudioPipe::Write(AVPacket* packet, OutputFile& out)
{
    // AVI audio is a plain sequence of chunks: stamp each packet right after
    // the previous one, from 0. The encoder's own stamps start below 0 by
    // its priming delay, which the AVI index cannot express.
    const std::int64_t duration = packet->duration > 0 ? packet->duration : m_encoder->frame_size;
    packet->pts = m_samplesOut;
    packet->dts = m_samplesOut;
    m_samplesOut += std::max<std::int64_t>(duration, 1);
    return out.Write(packet, m_output->index, m_encoder->time_base);
}

} // namespace convert
