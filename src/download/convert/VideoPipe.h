#pragma once

#include "download/convert/FfmpegPtr.h"
#include "download/convert/OutputFile.h"
#include "download/convert/Status.h"

#include <cstdint>

namespace convert {

// Input video -> MPEG-4 Part 2 tagged XVID: decode, convert the picture to
// what the encoder takes when needed, encode, write.
class VideoPipe {
public:
    // Opens the decoder and sets up the encoder for output stream `stream`.
    Status Prepare(const AVStream* input, AVStream* output, const AVOutputFormat* muxer);
    // Opens the encoder and copies its parameters to the output stream.
    Status Open();

    Status Convert(const AVPacket* packet, OutputFile& out);
    // Drains decoder and encoder: every input picture reaches the file.
    Status Flush(OutputFile& out);
    // Pictures handed to the encoder so far.
    std::int64_t Pictures() const { return m_pictures; }

private:
    Status EncodePicture(AVFrame* picture, OutputFile& out);
    Status Write(AVPacket* packet, OutputFile& out);
    // The picture in the encoder's size and pixel format; `picture` itself
    // when it already is.
    Status Fit(AVFrame* picture, AVFrame*& fitted);

    AVRational m_inputTimeBase{};
    AVStream* m_output = nullptr;
    CodecContextPtr m_decoder;
    CodecContextPtr m_encoder;
    const AVCodec* m_codec = nullptr;
    FramePtr m_decoded;
    FramePtr m_converted;
    PacketPtr m_packet;
    SwsPtr m_scaler;
    std::int64_t m_firstPts = AV_NOPTS_VALUE;
    std::int64_t m_nextPts = 0;
    std::int64_t m_pictures = 0;
};

} // namespace convert
