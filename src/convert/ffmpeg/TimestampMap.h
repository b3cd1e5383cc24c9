#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>

namespace convert {

// How an HLS WebVTT rendition ties its cue times to the video's MPEG-TS
// clock (X-TIMESTAMP-MAP in its header): the cue time local shows with the
// picture stamped mpegts. yt-dlp keeps the first segment's map when it joins
// the segments.
struct TimestampMap {
    // 90 kHz ticks.
    std::int64_t mpegts = 0;
    std::int64_t localMicroseconds = 0;
};

// The map in the header of a WebVTT file that begins with head (the text up
// to the first blank line); nothing when it has none or it is unreadable. A
// missing MPEGTS or LOCAL counts as 0, as players take it.
std::optional<TimestampMap> ReadTimestampMap(const QByteArray& head);

// The cue time that shows with the picture stamped pictureTicks (90 kHz),
// in microseconds. MPEG-TS stamps wrap at 2^33: the nearer turn counts.
std::int64_t CueTimeOf(std::int64_t pictureTicks, const TimestampMap& map);

} // namespace convert
