#pragma once

#include "convert/ffmpeg/FfmpegPtr.h"

namespace convert {

// Copies the 8-bit planar picture `from` into `to` turned clockwise by
// quarterTurns (1-3) quarter turns. `to` has the turned size and the same
// pixel format, with even sizes for subsampled planes.
void TurnPicture(const AVFrame* from, AVFrame* to, int quarterTurns);

} // namespace convert
