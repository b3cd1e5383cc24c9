/*
 * Reads the X-TIMESTAMP-MAP line from a WebVTT header and uses it to turn 90 kHz picture stamps
 * into cue times. ReadTimestampMap strips a byte-order mark, makes all line ends "\n", scans the
 * header lines up to the first blank one, and parses MPEGTS and LOCAL. CueTimeOf applies the map,
 * taking the wrap-around difference nearest zero.
 */
#include "convert/ffmpeg/TimestampMap.h"

#include <QList>
#include <QRegularExpression>

namespace convert {

namespace {

constexpr std::int64_t kWrap = std::int64_t{1} << 33;

// A WebVTT time, "hh:mm:ss.ttt" or "mm:ss.ttt", in microseconds.
std::optional<std::int64_t> Microseconds(const QByteArray& text)
{
    static const QRegularExpression time(QStringLiteral("^(?:(\\d+):)?(\\d{2}):(\\d{2})\\.(\\d{3})$"));
    const QRegularExpressionMatch match = time.match(QString::fromLatin1(text));
    if (!match.hasMatch())
        return std::nullopt;
    // An absent hours group is empty and converts to 0. So "01:02.500" gives 62 seconds, and
    // 62,500,000 microseconds once the milliseconds are added.
    const std::int64_t seconds =
        match.captured(1).toLongLong() * 3600 + match.captured(2).toLongLong() * 60 + match.captured(3).toLongLong();
    return seconds * 1'000'000 + match.captured(4).toLongLong() * 1000;
}

} // namespace

std::optional<TimestampMap> ReadTimestampMap(const QByteArray& head)
{
    QByteArray text = head;
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    text.replace("\r\n", "\n");
    text.replace('\r', '\n');
    const QList<QByteArray> lines = text.split('\n');
    if (lines.isEmpty() || !lines.front().startsWith("WEBVTT"))
        return std::nullopt;
    for (qsizetype i = 1; i < lines.size() && !lines[i].trimmed().isEmpty(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (!line.startsWith("X-TIMESTAMP-MAP="))
            continue;
        TimestampMap map;
        // Unknown keys are skipped. A key that is missing keeps its default of 0.
        for (const QByteArray& field : line.mid(16).split(',')) {
            const QByteArray item = field.trimmed();
            const qsizetype colon = item.indexOf(':');
            const QByteArray key = item.left(colon);
            const QByteArray value = item.mid(colon + 1).trimmed();
            if (key == "MPEGTS") {
                bool ok = false;
                map.mpegts = value.toLongLong(&ok);
                if (!ok || map.mpegts < 0)
                    return std::nullopt;
            } else if (key == "LOCAL") {
                const std::optional<std::int64_t> local = Microseconds(value);
                if (!local)
                    return std::nullopt;
                map.localMicroseconds = *local;
            }
        }
        return map;
    }
    return std::nullopt;
}

std::int64_t CueTimeOf(std::int64_t pictureTicks, const TimestampMap& map)
{
    // For example, with mpegts 900000 and a picture at 990000, the difference is 90000 ticks:
    // 1,000,000 microseconds after LOCAL. A stamp of 10, just past a wrap, with mpegts 2^33 - 80,
    // gives 90 ticks rather than nearly 2^33.
    std::int64_t ticks = (pictureTicks - map.mpegts) % kWrap;
    if (ticks < 0)
        ticks += kWrap;
    // A difference of half a wrap or more counts as before the map's stamp, so a cue time can come
    // out earlier than LOCAL.
    if (ticks >= kWrap / 2)
        ticks -= kWrap;
    return map.localMicroseconds + ticks * 100 / 9;
}

} // namespace convert
