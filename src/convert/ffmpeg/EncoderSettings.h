#pragma once

#include "convert/ConvertToAvi.h"
#include "convert/ffmpeg/FfmpegPtr.h"
#include "convert/ffmpeg/Status.h"

namespace convert {

// The MPEG-4 encoder's rate control, decisions and header for a context
// whose picture size and frame rate are set: the asked rate (width x height
// x 3, within the players' average) held over the film, the players' buffer
// model, key frames at most 10 s or 250 frames apart and at scene changes,
// rate-distortion decisions, a quantiser that follows the picture, MPEG
// quantisation and a B-frame between every two others, except in the sites'
// streams (cheaper decisions, H.263 quantisation, no B-frames, slices on
// both cores). The header names the profile and level the stream needs.
// Fails only when this FFmpeg's encoder lacks one of the options.
Status SetEncoderSettings(AVCodecContext* encoder, const ConvertOptions& options);

} // namespace convert
