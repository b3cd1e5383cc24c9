#pragma once

extern "C" {
#include <libavutil/rational.h>
}

#include <cstdint>

namespace convert {

// What standalone MPEG-4 ("XviD") players decode: the home-theatre profile's
// frame size, rate, buffer and bit-rate limits.
namespace player {
constexpr int kMaxWidth = 720;
constexpr int kMaxHeight = 576;
// Above 25 frames per second the height drops to NTSC's.
constexpr int kMaxHeightAbove25 = 480;
constexpr int kMaxFrameRate = 30;
constexpr std::int64_t kMaxMacroblocksPerSecond = 40500;
constexpr int kVbvBufferBits = 3145728;
constexpr std::int64_t kPeakBitRate = 4854000;
constexpr std::int64_t kMaxAverageBitRate = 4000000;
constexpr int kMaxKeyFrameDistance = 250;
} // namespace player

// Macroblocks (16 x 16) that cover a picture.
std::int64_t Macroblocks(int width, int height);

// The MPEG-4 Part 2 profile and level a stream needs.
struct ProfileLevel {
    // AVCodecContext::profile: 0 Simple, 3 Main, 15 Advanced Simple.
    int profile = 0;
    int level = 0;    // AVCodecContext::level, the indication's low four bits
};

// The lowest level whose picture size, macroblock rate and bit rate the
// stream fits: of the Simple profile, or of Advanced Simple for a stream
// with B-frames; Main beyond their largest (Main decoders take both
// tools); the largest Main level when none does.
ProfileLevel LevelFor(int width, int height, AVRational frameRate, std::int64_t bitRate,
                      bool bFrames = false);

} // namespace convert
