#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <memory>

// One owning pointer type per FFmpeg handle, each with the library's own
// release call.
namespace convert {

struct InputFormatDeleter {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
using InputFormatPtr = std::unique_ptr<AVFormatContext, InputFormatDeleter>;

// The output context does not own its AVIOContext (see IoContextPtr).
struct OutputFormatDeleter {
    void operator()(AVFormatContext* context) const { avformat_free_context(context); }
};
using OutputFormatPtr = std::unique_ptr<AVFormatContext, OutputFormatDeleter>;

struct IoContextDeleter {
    void operator()(AVIOContext* io) const { avio_closep(&io); }
};
using IoContextPtr = std::unique_ptr<AVIOContext, IoContextDeleter>;

// An AVIOContext over our own read and seek calls, with the buffer it holds.
struct CustomIoDeleter {
    void operator()(AVIOContext* io) const
    {
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
};
using CustomIoPtr = std::unique_ptr<AVIOContext, CustomIoDeleter>;

struct CodecContextDeleter {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;

struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;

struct SwsDeleter {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};
using SwsPtr = std::unique_ptr<SwsContext, SwsDeleter>;

struct SwrDeleter {
    void operator()(SwrContext* context) const { swr_free(&context); }
};
using SwrPtr = std::unique_ptr<SwrContext, SwrDeleter>;

struct AudioFifoDeleter {
    void operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
};
using AudioFifoPtr = std::unique_ptr<AVAudioFifo, AudioFifoDeleter>;

// A decoded subtitle, owning its rectangles and their text.
class DecodedSubtitle {
public:
    DecodedSubtitle() = default;
    ~DecodedSubtitle() { Clear(); }
    DecodedSubtitle(const DecodedSubtitle&) = delete;
    DecodedSubtitle& operator=(const DecodedSubtitle&) = delete;

    AVSubtitle* get() { return &m_subtitle; }
    AVSubtitle* operator->() { return &m_subtitle; }
    // Frees what the last decode left, ready for the next.
    void Clear()
    {
        avsubtitle_free(&m_subtitle);
        m_subtitle = {};
    }

private:
    AVSubtitle m_subtitle{};
};

// An AVIOContext that collects what is written in memory; the bytes are
// taken by TakeDynamicBuffer() or freed with it.
struct DynamicBufferDeleter {
    void operator()(AVIOContext* io) const
    {
        std::uint8_t* bytes = nullptr;
        avio_close_dyn_buf(io, &bytes);
        av_free(bytes);
    }
};
using DynamicBufferPtr = std::unique_ptr<AVIOContext, DynamicBufferDeleter>;

} // namespace convert
