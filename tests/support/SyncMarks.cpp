/*
 * Finds when a converted file's flash and beep first appear by decoding it with ffmpeg. The
 * picture goes through signalstats, which prints each frame's time and mean luma. The sound is
 * read as raw mono 16-bit little-endian samples at 48 kHz.
 */
#include "support/SyncMarks.h"

#include "support/FlvFiles.h"

#include <QStringList>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kRate = 48000;

} // namespace

double FlashTime(const QString& path)
{
    // Each picture's time, then its mean brightness.
    const QString printed = QString::fromUtf8(FfmpegOutput(
        {"-i", path, "-map", "0:v:0", "-vf",
         "signalstats,metadata=print:key=lavfi.signalstats.YAVG:file=-", "-f", "null", "-"}));
    double time = -1;
    for (const QString& line : printed.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype at = line.indexOf(QLatin1String("pts_time:"));
        // The metadata filter prints a frame's pts_time line before its YAVG line, so time already
        // holds the frame being measured.
        if (at >= 0)
            time = line.mid(at + 9).trimmed().toDouble();
        else if (line.startsWith(QLatin1String("lavfi.signalstats.YAVG=")) &&
                 line.section(QLatin1Char('='), 1).toDouble() > 128)
            return time;
    }
    return -1;
}

double BeepTime(const QString& path)
{
    const QByteArray samples = FfmpegOutput({"-i", path, "-map", "0:a:0", "-ac", "1", "-ar",
                                             QString::number(kRate), "-f", "s16le", "-"});
    const qsizetype count = samples.size() / 2;
    for (qsizetype i = 0; i < count; ++i) {
        std::int16_t sample = 0;
        std::memcpy(&sample, samples.constData() + 2 * i, 2);
        // 32768 / 4 is 8192. Sample i lies at i / 48000 seconds, so sample 24000 gives 0.5.
        if (std::abs(int(sample)) > 32768 / 4)
            return double(i) / kRate;
    }
    return -1;
}
