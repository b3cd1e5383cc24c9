// The profile and level the header names: the lowest that holds the
// picture size, the macroblock rate and the bit rate, Advanced Simple when
// B-frames may come, Main past both.

#include "convert/ffmpeg/PlayerLimits.h"

#include <gtest/gtest.h>

namespace {

struct LevelCase {
    const char* name;
    int width;
    int height;
    int frameRate;
    std::int64_t bitRate;
    bool bFrames;
    int profile;
    int level;
};

void PrintTo(const LevelCase& c, std::ostream* os)
{
    *os << c.name;
}

class LevelFor : public ::testing::TestWithParam<LevelCase> {};

TEST_P(LevelFor, TakesTheLowestThatHolds)
{
    const LevelCase& c = GetParam();
    const convert::ProfileLevel level =
        convert::LevelFor(c.width, c.height, AVRational{c.frameRate, 1}, c.bitRate, c.bFrames);
    EXPECT_EQ(level.profile, c.profile);
    EXPECT_EQ(level.level, c.level);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, LevelFor,
    ::testing::Values(
        // 2,000 macroblocks a second: past Simple level 1's 1,485, within
        // Advanced Simple level 1's 2,970.
        LevelCase{"simple_qqvga", 160, 120, 25, 63360, false, 0, 2},
        LevelCase{"asp_qqvga", 160, 120, 25, 63360, true, 15, 1},
        // The bit rate alone moves the level up.
        LevelCase{"simple_rate_past_l3", 320, 240, 15, 384001, false, 0, 4},
        LevelCase{"asp_rate_past_l1", 160, 120, 15, 128001, true, 15, 2},
        // 352x288 at 25 fps: 9,900 a second, past level 2's 5,940.
        LevelCase{"asp_cif", 352, 288, 25, 334541, true, 15, 3},
        LevelCase{"asp_pal", 720, 576, 25, 1368576, true, 15, 5},
        LevelCase{"asp_past_pal", 1280, 720, 25, 3041280, true, 3, 4},
        LevelCase{"simple_720p", 1280, 720, 25, 3041280, false, 0, 6}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
