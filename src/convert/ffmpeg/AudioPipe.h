#pragma once

#include "convert/ConvertToAvi.h"
#include "convert/ffmpeg/FfmpegPtr.h"
#include "convert/ffmpeg/OutputFile.h"
#include "convert/ffmpeg/SampleQueue.h"
#include "convert/ffmpeg/Status.h"

#include <cstdint>

namespace convert {

// Input audio -> the same codec (a site's stream; MP3 or AC-3 from any other
// input), or else MP3: decode, convert and re-frame the samples when needed,
// encode, write.
class AudioPipe {
public:
    // Opens the decoder; the encoder waits for Open().
    Status Prepare(const AVStream* input, AVStream* output, const AVOutputFormat* muxer,
                   InputOrigin origin);
    // Opens the encoder and copies its parameters to the output stream.
    Status Open();
    bool AsMp3() const { return m_asMp3; }
    // Places the sound by its timestamps against pictures that start at
    // `start` (AV_TIME_BASE units): sound from before then is left out,
    // silence fills the time until the first sound. Unset, the sound starts
    // with the pictures whatever its stamps say.
    void StartAt(std::int64_t start) { m_start = start; }

    Status Convert(const AVPacket* packet, OutputFile& out);
    // Drains decoder, resampler, queue and encoder.
    Status Flush(OutputFile& out);

private:
    Status Take(AVFrame* frame, OutputFile& out);
    // Sets the silence or the cut that puts the first sound frame at its
    // time.
    Status Place(const AVFrame* frame, OutputFile& out);
    // Cuts what is still to be left out from the frame's start; false when
    // the whole frame goes.
    bool CutLead(AVFrame* frame);
    // Encodes what the queue holds in encoder-sized frames; at the end also
    // the short rest.
    Status EncodeQueued(bool atEnd, OutputFile& out);
    Status EncodeFrame(AVFrame* frame, OutputFile& out);
    Status Write(AVPacket* packet, OutputFile& out);
    bool TakesAnySize() const;

    AVStream* m_output = nullptr;
    const AVOutputFormat* m_muxer = nullptr;
    InputOrigin m_origin = InputOrigin::SiteStream;
    CodecContextPtr m_decoder;
    CodecContextPtr m_encoder;
    bool m_asMp3 = false;
    SampleQueue m_queue;
    FramePtr m_decoded;
    PacketPtr m_packet;
    // Samples sent to the encoder and samples covered by written packets,
    // both in the encoder's time base (1 / sample rate).
    std::int64_t m_samplesIn = 0;
    std::int64_t m_samplesOut = 0;
    std::int64_t m_start = AV_NOPTS_VALUE;
    bool m_placed = false;
    // Decoded samples still to be left out before the pictures' start.
    std::int64_t m_toCut = 0;
};

} // namespace convert
