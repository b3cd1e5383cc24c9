/*
 * Queues decoded sound in an audio FIFO in the encoder's sample format, rate and layout,
 * resampling when the input differs. Open must come first: it records the encoder and sizes the
 * FIFO. Push writes matching frames straight in and sends other frames through a resampler. The
 * resampler is drained and rebuilt whenever the input format changes. Drain empties it at the end
 * of the stream, and Pop hands out frames of the size asked for.
 */
#include "convert/ffmpeg/SampleQueue.h"

namespace convert {

namespace {

const QString kStep = QStringLiteral("convert sound");

} // namespace

Status SampleQueue::Open(const AVCodecContext* encoder)
{
    m_encoder = encoder;
    // An encoder that reports no frame size gets 4096 samples instead. Twice the frame size is
    // only the FIFO's starting room, since av_audio_fifo_write grows it as needed.
    const int frameSize = encoder->frame_size > 0 ? encoder->frame_size : 4096;
    m_fifo.reset(av_audio_fifo_alloc(encoder->sample_fmt, encoder->ch_layout.nb_channels,
                                     2 * frameSize));
    if (!m_fifo)
        return AvFailure(kStep, AVERROR(ENOMEM));
    return std::nullopt;
}

bool SampleQueue::PassesBy(const AVFrame* frame) const
{
    // A resampler may still hold delayed samples, and queued samples must come out first. Either
    // one makes the frame go through the queue, which keeps the samples in order.
    return !m_resampler && Size() == 0 && Matches(frame);
}

bool SampleQueue::Matches(const AVFrame* frame) const
{
    return frame->format == m_encoder->sample_fmt && frame->sample_rate == m_encoder->sample_rate &&
           av_channel_layout_compare(&frame->ch_layout, &m_encoder->ch_layout) == 0;
}

Status SampleQueue::Push(const AVFrame* frame)
{
    // The resampler is bypassed only while none exists. After one is made, every frame goes
    // through it, even a matching frame, so that the samples it holds keep their order.
    if (!m_resampler && Matches(frame)) {
        const int written = av_audio_fifo_write(
            m_fifo.get(), reinterpret_cast<void**>(frame->extended_data), frame->nb_samples);
        if (written < 0)
            return AvFailure(kStep, written);
        return std::nullopt;
    }
    // A resampler is made for the first frame that does not match the encoder, and made again on
    // any change of input format, rate or layout.
    if (!m_resampler || frame->format != m_inFormat || frame->sample_rate != m_inRate ||
        av_channel_layout_compare(&frame->ch_layout, &m_inLayout) != 0) {
        if (auto failure = SetUpResampler(frame))
            return failure;
    }
    return Convert(frame);
}

Status SampleQueue::PushSilence(int count)
{
    FramePtr frame;
    if (Status failed = NewFrame(count, frame))
        return failed;
    int result = av_samples_set_silence(frame->extended_data, 0, count,
                                        m_encoder->ch_layout.nb_channels, m_encoder->sample_fmt);
    if (result >= 0)
        result = av_audio_fifo_write(m_fifo.get(), reinterpret_cast<void**>(frame->extended_data),
                                     count);
    if (result < 0)
        return AvFailure(kStep, result);
    return std::nullopt;
}

Status SampleQueue::SetUpResampler(const AVFrame* frame)
{
    // A format change mid-stream: keep what the old set-up still holds.
    if (m_resampler) {
        if (auto failure = Drain())
            return failure;
    }
    SwrContext* raw = nullptr;
    // FFmpeg 5.1 declares the layouts non-const but only reads them.
    int result = swr_alloc_set_opts2(&raw, const_cast<AVChannelLayout*>(&m_encoder->ch_layout),
                                     m_encoder->sample_fmt, m_encoder->sample_rate,
                                     const_cast<AVChannelLayout*>(&frame->ch_layout),
                                     static_cast<AVSampleFormat>(frame->format), frame->sample_rate,
                                     0, nullptr);
    // The pointer is taken over before the result is checked, so m_resampler owns whatever raw
    // holds.
    m_resampler.reset(raw);
    if (result < 0)
        return AvFailure(kStep, result);
    result = swr_init(m_resampler.get());
    if (result < 0)
        return AvFailure(kStep, result);
    m_inFormat = frame->format;
    m_inRate = frame->sample_rate;
    result = av_channel_layout_copy(&m_inLayout, &frame->ch_layout);
    if (result < 0)
        return AvFailure(kStep, result);
    return std::nullopt;
}

Status SampleQueue::Convert(const AVFrame* frame)
{
    // A null frame, from Drain, asks only for what the resampler still holds.
    const int inSamples = frame ? frame->nb_samples : 0;
    // This gives an upper bound on the output from inSamples more input plus what is buffered. For
    // example, 1024 samples going from 44.1 kHz to 48 kHz need about 1115 plus the resampler's
    // delay.
    const int room = swr_get_out_samples(m_resampler.get(), inSamples);
    if (room < 0)
        return AvFailure(kStep, room);
    if (room == 0)
        return std::nullopt;
    // m_converted is reused and replaced only by a larger frame, so its buffer grows to the
    // largest room needed so far.
    if (!m_converted || m_converted->nb_samples < room) {
        if (Status failed = NewFrame(room, m_converted))
            return failed;
    }
    const int converted = swr_convert(
        m_resampler.get(), m_converted->extended_data, room,
        frame ? const_cast<const uint8_t**>(frame->extended_data) : nullptr, inSamples);
    if (converted < 0)
        return AvFailure(kStep, converted);
    // Only the samples actually converted, which may be fewer than room, reach the FIFO.
    const int written = av_audio_fifo_write(
        m_fifo.get(), reinterpret_cast<void**>(m_converted->extended_data), converted);
    if (written < 0)
        return AvFailure(kStep, written);
    return std::nullopt;
}

Status SampleQueue::Drain()
{
    if (!m_resampler)
        return std::nullopt;
    return Convert(nullptr);
}

int SampleQueue::Size() const
{
    return av_audio_fifo_size(m_fifo.get());
}

Status SampleQueue::Pop(int count, FramePtr& frame)
{
    if (Status failed = NewFrame(count, frame))
        return failed;
    const int read =
        av_audio_fifo_read(m_fifo.get(), reinterpret_cast<void**>(frame->extended_data), count);
    if (read < 0)
        return AvFailure(kStep, read);
    // The frame reports the count actually read, which is less than count when the FIFO holds
    // fewer samples.
    frame->nb_samples = read;
    return std::nullopt;
}

Status SampleQueue::NewFrame(int count, FramePtr& frame) const
{
    frame.reset(av_frame_alloc());
    if (!frame)
        return AvFailure(kStep, AVERROR(ENOMEM));
    // Format, rate, sample count and layout are set first because av_frame_get_buffer sizes the
    // buffers from them.
    frame->format = m_encoder->sample_fmt;
    frame->sample_rate = m_encoder->sample_rate;
    frame->nb_samples = count;
    int result = av_channel_layout_copy(&frame->ch_layout, &m_encoder->ch_layout);
    if (result >= 0)
        result = av_frame_get_buffer(frame.get(), 0);
    if (result < 0)
        return AvFailure(kStep, result);
    return std::nullopt;
}

} // namespace convert
