#include "convert/ffmpeg/PlayerLimits.h"

#include <cstddef>

namespace convert {

namespace {

struct Level {
    ProfileLevel code;
    std::int64_t macroblocksPerFrame;
    std::int64_t macroblocksPerSecond;
    std::int64_t bitRate;
};

// Lowest first. Simple levels 0 and 0b add constraints of their own and are
// left out; Main decoders decode Simple streams, so Main names the sizes
// Simple has no level for.
constexpr Level kSimple[] = {
    {{0, 1}, 99, 1485, 64000},
    {{0, 2}, 396, 5940, 128000},
    {{0, 3}, 396, 11880, 384000},
    {{0, 4}, 1200, 36000, 4000000},
    {{0, 5}, 1620, 40500, 8000000},
    {{0, 6}, 3600, 108000, 12000000},
    {{3, 4}, 8160, 489600, 38400000},
};

// Level 3b (indication 0xF7, 1.5 Mbit/s) is left out: its code breaks the
// order, and level 4 holds the streams it would.
constexpr Level kAdvancedSimple[] = {
    {{15, 1}, 99, 2970, 128000},
    {{15, 2}, 396, 5940, 384000},
    {{15, 3}, 396, 11880, 768000},
    {{15, 4}, 792, 23760, 3000000},
    {{15, 5}, 1620, 48600, 8000000},
    {{3, 4}, 8160, 489600, 38400000},
};

template <std::size_t N>
ProfileLevel Lowest(const Level (&levels)[N], std::int64_t perFrame, std::int64_t perSecond,
                    std::int64_t bitRate)
{
    for (const Level& level : levels)
        if (perFrame <= level.macroblocksPerFrame && perSecond <= level.macroblocksPerSecond &&
            bitRate <= level.bitRate)
            return level.code;
    return levels[N - 1].code;
}

} // namespace

std::int64_t Macroblocks(int width, int height)
{
    return std::int64_t{(width + 15) / 16} * ((height + 15) / 16);
}

ProfileLevel LevelFor(int width, int height, AVRational frameRate, std::int64_t bitRate,
                      bool bFrames)
{
    const std::int64_t perFrame = Macroblocks(width, height);
    // Rounded up: 29.97 frames per second load a decoder as 30 do.
    const std::int64_t perSecond =
        frameRate.den > 0 ? (perFrame * frameRate.num + frameRate.den - 1) / frameRate.den : 0;
    return bFrames ? Lowest(kAdvancedSimple, perFrame, perSecond, bitRate)
                   : Lowest(kSimple, perFrame, perSecond, bitRate);
}

} // namespace convert
