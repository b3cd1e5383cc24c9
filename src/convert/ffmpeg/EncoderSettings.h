#pragma once

#include "convert/ConvertToAvi.h"
#include "convert/ffmpeg/FfmpegPtr.h"
#include "convert/ffmpeg/Status.h"

namespace convert {

// The MPEG-4 encoder's rate control, decisions and header for a context
// whose picture size and frame rate are set: the asked rate (width x height
// x 3, within the players' average) held over the film, the players' buffer
// model, key frames at most 10 s or 250 frames apart and at scene changes,
// rate-distortion decisions and a B-frame between every two others, except
// in the sites' streams (cheaper decisions, no B-frames). The header names
// the profile and level the stream needs.
// Fails only when this FFmpeg's encoder lacks one of the options.
Status SetEncoderSettings(AVCodecContext* encoder, const ConvertOptions& options);

} // namespace convert
