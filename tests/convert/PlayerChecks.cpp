/*
 * Checks how an AVI's video would suit standalone MPEG-4 players. It looks up level codes and
 * bit-rate limits by name, and simulates the decoder buffer over packets in file order. It also
 * measures key-frame spacing, B-frame runs, sound interleaving and the average video bit rate.
 * ProgramOutput runs ffprobe, mediainfo and GStreamer so their reading of the file can be
 * compared. The packet checks count only video packets, and ExpectOtherReaders uses only the
 * programs found by HasProgram.
 */
#include "PlayerChecks.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>

#include <algorithm>

namespace {

struct LevelEntry {
    const char* name;
    int code;
    double bitRate;
};

constexpr LevelEntry kLevels[] = {
    {"Simple@L1", 0x01, 64000},
    {"Simple@L2", 0x02, 128000},
    {"Simple@L3", 0x03, 384000},
    {"Simple@L4a", 0x04, 4000000},
    {"Simple@L5", 0x05, 8000000},
    {"Simple@L6", 0x06, 12000000},
    {"Advanced Simple@L1", 0xF1, 128000},
    {"Advanced Simple@L2", 0xF2, 384000},
    {"Advanced Simple@L3", 0xF3, 768000},
    {"Advanced Simple@L4", 0xF4, 3000000},
    {"Advanced Simple@L5", 0xF5, 8000000},
    {"Main@L4", 0x34, 38400000},
};

// Exact, case-sensitive match on the whole name. Returns nullptr when no row matches, which
// LevelCode turns into -1 and LevelBitRate into 0.
const LevelEntry* FindLevel(const QString& name)
{
    for (const LevelEntry& level : kLevels)
        if (name == QLatin1String(level.name))
            return &level;
    return nullptr;
}

} // namespace

int LevelCode(const QString& name)
{
    const LevelEntry* level = FindLevel(name);
    return level ? level->code : -1;
}

double LevelBitRate(const QString& name)
{
    const LevelEntry* level = FindLevel(name);
    return level ? level->bitRate : 0;
}

int VbvUnderflow(const std::vector<FilePacket>& packets, double frameRate)
{
    // Starting fullness is 3145728 * 3 / 4 = 2359296 bits.
    double fullness = kVbvBits * 3 / 4;
    int frame = 0;
    for (const FilePacket& packet : packets) {
        if (!packet.video)
            continue;
        // Each picture is taken out before that frame's refill is added. A picture bigger than the
        // current fullness therefore underflows, even if the refill would have covered it.
        fullness -= packet.size * 8.0;
        if (fullness < 0)
            return frame;
        // At 25 fps each frame adds 4854000 / 25 = 194160 bits, capped at kVbvBits.
        fullness = std::min(kVbvBits, fullness + kPeakBitRate / frameRate);
        // Only video packets advance frame, so the returned index counts pictures, not packets.
        ++frame;
    }
    return -1;
}

int LongestGop(const std::vector<FilePacket>& packets)
{
    int sinceKey = 0;
    int longest = 0;
    for (const FilePacket& packet : packets) {
        if (!packet.video)
            continue;
        // A key frame restarts the count at 1, so a GOP's length includes its key frame. Frames
        // before the first key frame also count.
        sinceKey = packet.key ? 1 : sinceKey + 1;
        longest = std::max(longest, sinceKey);
    }
    return longest;
}

int LongestBRun(const std::vector<FilePacket>& packets)
{
    int run = 0;
    int longest = 0;
    for (const FilePacket& packet : packets) {
        // Packets with type 0 neither extend nor break a B run.
        if (!packet.video || packet.type == 0)
            continue;
        run = packet.type == 'B' ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

QString PictureTypes(const QString& avi)
{
    // With csv=p=0, ffprobe prints one type letter per line, and removing the newlines gives a
    // string like "IPBB". On failure the string is the program's message instead.
    return ProgramOutput("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                     "frame=pict_type", "-of", "csv=p=0", avi})
        .remove(QLatin1Char('\n'));
}

int LongestBRun(const QString& pictureTypes)
{
    int run = 0;
    int longest = 0;
    for (const QChar type : pictureTypes) {
        run = type == QLatin1Char('B') ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

double VideoBitRate(const std::vector<FilePacket>& packets, double seconds)
{
    double bits = 0;
    for (const FilePacket& packet : packets)
        if (packet.video)
            bits += packet.size * 8.0;
    return bits / seconds;
}

int LongestSilentRun(const std::vector<FilePacket>& packets)
{
    int longest = 0;
    int run = 0;
    for (const FilePacket& packet : packets) {
        if (packet.video) {
            ++run;
        } else {
            // A run counts only when a sound packet ends it, so pictures after the last sound
            // chunk are ignored. For example, V V A V V V gives 2.
            longest = std::max(longest, run);
            run = 0;
        }
    }
    return longest;
}

bool HasProgram(const QString& name)
{
    return !QStandardPaths::findExecutable(name).isEmpty();
}

QString ProgramOutput(const QString& program, const QStringList& args)
{
    QProcess process;
    // Merging the channels puts stderr text into the returned string too.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    // Closing stdin means a program that reads input sees end of file instead of waiting.
    process.closeWriteChannel();
    if (!process.waitForFinished(60000))
        return program + " did not finish";
    QString output = QString::fromUtf8(process.readAll());
    // A crash or a nonzero exit adds a line containing "ERROR", which ExpectOtherReaders looks
    // for.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        output += QStringLiteral("\nERROR: exit code %1").arg(process.exitCode());
    return output;
}

void ExpectOtherReaders(const QString& avi, const QString& video, const FilePackets& file)
{
    // Empty video packets are excluded, so coded counts only pictures that carry data.
    const auto coded = std::count_if(file.packets.begin(), file.packets.end(),
                                     [](const FilePacket& p) { return p.video && p.size > 0; });
    if (HasProgram("mediainfo")) {
        const QString info = ProgramOutput(
            "mediainfo", {"--Inform=Video;%Format_Profile%|%Width%|%Height%|%CodecID%", avi});
        EXPECT_EQ(info.trimmed(), video);
    }
    if (HasProgram("gst-launch-1.0")) {
        const bool sound = std::any_of(file.packets.begin(), file.packets.end(),
                                       [](const FilePacket& p) { return !p.video; });
        QStringList pipeline{"-v", "filesrc", "location=" + avi, "!", "avidemux", "name=d",
                             "d.video_0", "!", "queue", "!", "avdec_mpeg4", "!", "fakesink",
                             "name=pictures", "silent=false"};
        // The audio branch is added only when the file has sound packets.
        if (sound)
            pipeline << "d.audio_0" << "!" << "queue" << "!" << "decodebin" << "!" << "fakesink"
                     << "name=sound";
        const QString log = ProgramOutput("gst-launch-1.0", pipeline);
        // With -v and silent=false, fakesink logs each buffer tagged "(pictures:sink)". Counting
        // the tags measures decoded pictures, and EXPECT_GE tolerates extra log lines.
        const auto pictures = log.count(QLatin1String("(pictures:sink)"));
        EXPECT_GE(pictures, coded) << log.right(400).toStdString();
        EXPECT_FALSE(log.contains(QLatin1String("ERROR"))) << log.right(400).toStdString();
    }
}
