/*
 * Runs ffprobe as a child process to read a subtitle file's codec and packet timings, and turns
 * each packet into a cue. ExpectSubRip compares those cues with gtest against expected values. A
 * cue's start is its packet's pts_time, and its end is that plus duration_time.
 */
#include "support/SubRipProbe.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

QString FfprobeOutput(const QStringList& args)
{
    QProcess process;
    process.start(QStringLiteral("ffprobe"), QStringList{"-v", "error"} + args);
    // Waits up to a minute; whatever stdout holds by then is returned, and stderr is never read.
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

ProbedSubtitles ProbeSubtitles(const QString& path)
{
    ProbedSubtitles probed;
    probed.codec = FfprobeOutput({"-show_entries", "stream=codec_name", "-of", "csv=p=0", path}).trimmed();
    const QString packets = FfprobeOutput({"-show_entries", "packet=pts_time,duration_time", "-of", "csv=p=0", path});
    for (const QString& line : packets.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char(','));
        // A line such as 1.500000,2.000000 becomes the cue from 1.5 to 3.5 seconds. Shorter lines
        // are skipped.
        if (fields.size() >= 2)
            probed.cues.push_back({fields[0].toDouble(), fields[0].toDouble() + fields[1].toDouble()});
    }
    return probed;
}

void ExpectSubRip(const QString& path, const std::vector<ProbedCue>& expected, double tolerance)
{
    SCOPED_TRACE(path.toStdString());
    const ProbedSubtitles probed = ProbeSubtitles(path);
    EXPECT_EQ(probed.codec, "subrip");
    // ASSERT stops the check here on a count mismatch, so the loop below never indexes past either
    // vector.
    ASSERT_EQ(probed.cues.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(probed.cues[i].start, expected[i].start, tolerance) << "cue " << i + 1;
        EXPECT_NEAR(probed.cues[i].end, expected[i].end, tolerance) << "cue " << i + 1;
    }
}
