#pragma once

#include "convert/ffmpeg/FfmpegPtr.h"
#include "convert/ffmpeg/InputFile.h"
#include "convert/ffmpeg/Status.h"

#include <cstdint>

namespace convert {

// A picture file and a sound file read as one input, in time order: of the
// two packets next in their files the earlier goes first, so the pipes and
// the muxer get both streams close together in time, as from one file.
// Only the picked stream of each file is read.
class InterleavedInputs {
public:
    InterleavedInputs(InputFile& picture, InputFile& sound);

    // The next packet; fromSound tells from which file. Sets end instead
    // once both files ended. Only an abort is an error.
    Status Read(AVPacket* packet, bool& fromSound, bool& end);

private:
    struct Side {
        InputFile* file = nullptr;
        int stream = -1;
        PacketPtr next;
        bool held = false;
        bool ended = false;
        // The held packet's decoding time in AV_TIME_BASE units; a packet
        // without one keeps the time of the one before.
        std::int64_t time = INT64_MIN;
    };

    // Holds the side's next packet of its stream, unless its file ended.
    static Status Fill(Side& side);

    Side m_picture;
    Side m_sound;
};

} // namespace convert
