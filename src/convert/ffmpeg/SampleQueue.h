#pragma once

#include "convert/ffmpeg/FfmpegPtr.h"
#include "convert/ffmpeg/Status.h"

namespace convert {

// Decoded sound on its way to an audio encoder: converted to the encoder's
// sample format, rate and channel layout when the decoder gives something
// else, and buffered so the encoder can be fed frames of exactly its size.
class SampleQueue {
public:
    SampleQueue() = default;
    ~SampleQueue() { av_channel_layout_uninit(&m_inLayout); }
    SampleQueue(const SampleQueue&) = delete;
    SampleQueue& operator=(const SampleQueue&) = delete;

    // The encoder fixes the format the queue delivers.
    Status Open(const AVCodecContext* encoder);

    // Whether frame may skip the queue: it is in the encoder's format and
    // nothing is waiting before it.
    bool PassesBy(const AVFrame* frame) const;
    Status Push(const AVFrame* frame);
    // Queues count samples of silence in the encoder's format. Goes straight
    // into the queue, past what the resampler holds: only before any sound.
    Status PushSilence(int count);
    // Moves what the resampler still holds into the queue (end of stream).
    Status Drain();

    int Size() const;
    // Takes count samples (count <= Size()) into a new frame.
    Status Pop(int count, FramePtr& frame);

private:
    bool Matches(const AVFrame* frame) const;
    Status SetUpResampler(const AVFrame* frame);
    Status Convert(const AVFrame* frame);
    // A frame of count samples in the encoder's format, its buffers allocated.
    Status NewFrame(int count, FramePtr& frame) const;

    const AVCodecContext* m_encoder = nullptr;
    AudioFifoPtr m_fifo;
    SwrPtr m_resampler;
    FramePtr m_converted;
    // What the resampler was set up for.
    int m_inFormat = AV_SAMPLE_FMT_NONE;
    int m_inRate = 0;
    AVChannelLayout m_inLayout{};
};

} // namespace convert
