#pragma once

#include "convert/ffmpeg/FfmpegPtr.h"
#include "convert/ConvertToAvi.h"
#include "convert/ffmpeg/OutputFile.h"
#include "convert/ffmpeg/PictureShape.h"
#include "convert/ffmpeg/PipeThread.h"
#include "convert/ffmpeg/Status.h"

#include <cstdint>
#include <optional>

namespace convert {

// Input video -> MPEG-4 Part 2 tagged XVID: decode, convert the picture to
// what the encoder takes when needed (format, range, size, turn), encode,
// write. The encoder runs on a thread of its own, beside the decoder.
class VideoPipe {
public:
    // Opens the decoder and sets up the encoder for output stream `stream`.
    Status Prepare(const AVStream* input, AVStream* output, const AVOutputFormat* muxer,
                   const ConvertOptions& options);
    // Opens the encoder and copies its parameters to the output stream.
    Status Open();

    Status Convert(const AVPacket* packet, OutputFile& out);
    // Drains decoder and encoder: every input picture reaches the file.
    Status Flush(OutputFile& out);
    // The input's codec, e.g. "h264".
    QString CodecName() const;
    // Pictures handed to the encoder so far.
    std::int64_t Pictures() const { return m_pictures; }

private:
    Status EncodePicture(AVFrame* picture, OutputFile& out);
    // On the encoder's thread.
    Status EncodeFitted(const AVFrame* picture, OutputFile& out);
    Status Write(AVPacket* packet, OutputFile& out);
    // The picture in the encoder's size, pixel format and limited range,
    // upright; `picture` itself when it already is.
    Status Fit(AVFrame* picture, AVFrame*& fitted);
    // The scaler for the picture's size, format and range.
    Status Scaler(const AVFrame* picture, const AVFrame* target);
    // Gives the frame a buffer of the encoder's format and this size, once.
    Status Allocate(AVFrame* frame, int width, int height) const;
    // The output frame slot for the picture, or -1 to leave it out.
    std::int64_t Slot(const AVFrame* picture);

    AVRational m_inputTimeBase{};
    AVStream* m_output = nullptr;
    CodecContextPtr m_decoder;
    CodecContextPtr m_encoder;
    const AVCodec* m_codec = nullptr;
    FramePtr m_decoded;
    FramePtr m_converted;
    // The scaled picture before it is turned.
    FramePtr m_scaled;
    PacketPtr m_packet;
    SwsPtr m_scaler;
    // What the scaler was made for.
    int m_scalerWidth = 0;
    int m_scalerHeight = 0;
    int m_scalerFormat = AV_PIX_FMT_NONE;
    bool m_scalerFullRange = false;
    PictureShape m_shape;
    std::int64_t m_firstPts = AV_NOPTS_VALUE;
    std::int64_t m_nextPts = 0;
    std::int64_t m_pictures = 0;
    // Started by the first picture; last, so it stops before what it uses
    // goes.
    std::optional<PipeThread<AVFrame>> m_encoderThread;
};

} // namespace convert
