#pragma once

#include "convert/ConvertToAvi.h"
#include "convert/ffmpeg/FfmpegPtr.h"

namespace convert {

// How the output pictures are laid out: turned upright, fitted to the
// profile's size and rate, even sized.
struct PictureShape {
    int width = 0;
    int height = 0;
    // Clockwise quarter turns that show the decoded picture upright (0-3).
    int quarterTurns = 0;
    AVRational frameRate{25, 1};
    // Of the output picture; 0/1 when the input does not say.
    AVRational sampleAspect{0, 1};
    // A picture whose time falls on an output frame already filled is left
    // out (a lowered or irregular rate); otherwise it takes the next free
    // frame, so no picture of a steady stream is lost to rounding.
    bool dropLate = false;
};

// The shape for a decoded input of decoder's size and the input stream's
// timing and display matrix.
PictureShape ShapeFor(const AVStream* input, const AVCodecContext* decoder,
                      const ConvertOptions& options);

} // namespace convert
