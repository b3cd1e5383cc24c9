// An HLS WebVTT header's X-TIMESTAMP-MAP as packagers and yt-dlp write it,
// and the cue time of a picture's MPEG-TS stamp by it.

#include "convert/ffmpeg/TimestampMap.h"

#include <gtest/gtest.h>

#include <optional>

// Its own namespace: the unity build joins this file to the other tests.
namespace {
namespace timestampmap {

using convert::TimestampMap;

TEST(TimestampMapTest, ReadsTheMapOfTheHeaderOnly)
{
    const struct {
        const char* name;
        const char* head;
        std::optional<TimestampMap> map;
    } cases[] = {
        {"packager's order", "WEBVTT\nX-TIMESTAMP-MAP=MPEGTS:900000,LOCAL:00:00:00.000\n\n00:01.000 --> 00:02.000\nHi\n",
         TimestampMap{900000, 0}},
        {"yt-dlp's order", "WEBVTT\nX-TIMESTAMP-MAP=LOCAL:00:00:10.250,MPEGTS:144000\n", TimestampMap{144000, 10'250'000}},
        {"no hours, CR LF, mark", "\xEF\xBB\xBFWEBVTT\r\nX-TIMESTAMP-MAP=LOCAL:01:02.500, MPEGTS:0\r\n",
         TimestampMap{0, 62'500'000}},
        {"LOCAL only", "WEBVTT\nX-TIMESTAMP-MAP=LOCAL:00:00:01.000\n", TimestampMap{0, 1'000'000}},
        {"none", "WEBVTT\n\n00:01.000 --> 00:02.000\nHi\n", std::nullopt},
        {"after the header", "WEBVTT\n\nX-TIMESTAMP-MAP=MPEGTS:900000,LOCAL:00:00:00.000\n", std::nullopt},
        {"not WebVTT", "X-TIMESTAMP-MAP=MPEGTS:900000,LOCAL:00:00:00.000\n", std::nullopt},
        {"unreadable stamp", "WEBVTT\nX-TIMESTAMP-MAP=MPEGTS:soon,LOCAL:00:00:00.000\n", std::nullopt},
        {"unreadable time", "WEBVTT\nX-TIMESTAMP-MAP=MPEGTS:900000,LOCAL:0:0:0\n", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<TimestampMap> map = convert::ReadTimestampMap(c.head);
        ASSERT_EQ(map.has_value(), c.map.has_value());
        if (!map)
            continue;
        EXPECT_EQ(map->mpegts, c.map->mpegts);
        EXPECT_EQ(map->localMicroseconds, c.map->localMicroseconds);
    }
}

// A picture's stamp is read against the map's stamp on the clock's nearer
// turn: a map just before the 33-bit clock wraps still places a picture just
// after it.
TEST(TimestampMapTest, PlacesAPictureByTheNearerTurnOfTheClock)
{
    constexpr std::int64_t kWrap = std::int64_t{1} << 33;
    const struct {
        const char* name;
        std::int64_t picture;
        TimestampMap map;
        std::int64_t cueTime;
    } cases[] = {
        {"on the map", 144000, {144000, 0}, 0},
        {"after it", 144000, {0, 0}, 1'600'000},
        {"before it", 0, {9000, 10'000'000}, 9'900'000},
        {"across the wrap", 90000, {kWrap - 90000, 0}, 2'000'000},
        {"back across the wrap", kWrap - 90000, {90000, 5'000'000}, 3'000'000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(convert::CueTimeOf(c.picture, c.map), c.cueTime);
    }
}

}  // namespace timestampmap
}  // namespace
