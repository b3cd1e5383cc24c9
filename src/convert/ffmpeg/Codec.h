#pragma once

#include "convert/ffmpeg/FfmpegPtr.h"
#include "convert/ffmpeg/Status.h"

#include <functional>

namespace convert {

using FrameSink = std::function<Status(AVFrame*)>;
using PacketSink = std::function<Status(AVPacket*)>;

// Opens the decoder for an input stream, threaded where the codec can be.
Status OpenDecoder(const AVStream* stream, const QString& step, CodecContextPtr& decoder);

// Feeds one packet (null: the end of the stream) to the decoder and hands
// every picture or sound frame it gives to sink. A packet the decoder calls
// damaged is passed over, as players do; other errors fail.
Status Decode(AVCodecContext* decoder, const AVPacket* packet, AVFrame* frame,
              const FrameSink& sink, const QString& step);

// Feeds one frame (null: the end of the stream) to the encoder and hands
// every packet it gives to sink.
Status Encode(AVCodecContext* encoder, const AVFrame* frame, AVPacket* packet,
              const PacketSink& sink, const QString& step);

} // namespace convert
