// The video rate an AVI is given is the rate it holds: its average within a
// tenth of width x height x 3 over films of 5 s and more (a picture with
// little to say may spend less), within the level its header names and the
// players' buffer; key frames at most 250 frames apart and at scene
// changes; one B-frame between every two others, grain included (the
// encoder's own choice takes none there), none in a site's stream.

#include "ConvertTest.h"

#include "AviPackets.h"
#include "PlayerChecks.h"
#include "support/FlvFiles.h"
#include "support/MediaProbe.h"

#include <algorithm>
#include <cmath>

namespace {

struct RateCase {
    const char* name;
    // A lavfi source (its size and rate included) and filters after it.
    QString source;
    QString filters;
    int width;
    int height;
    double frameRate;
    ConvertOptions options;
    // The header's profile and level as mediainfo names them.
    QString level;
    // Too plain to use its rate: only the upper bound holds.
    bool easy = false;
    double seconds = 5;
    // When set, the distance between key frames: nothing but the limit
    // starts one.
    int keyFrameDistance = 0;
};

void PrintTo(const RateCase& c, std::ostream* os)
{
    *os << c.name;
}

const ConvertOptions kPlayer = Options(InputOrigin::Other, ConvertProfile::Player);

const RateCase kRates[] = {
    // A zoom into ever finer detail: every picture new.
    {"tiny_zoom", "mandelbrot=size=160x120:rate=25", "", 160, 120, 25, kPlayer,
     "Advanced Simple@L1"},
    {"qvga_grain", "testsrc2=size=320x240:rate=25", "noise=alls=12:allf=t", 320, 240, 25, kPlayer,
     "Advanced Simple@L3"},
    // 9,900 macroblocks a second: past level 2's 5,940.
    {"cif_grain_original", "testsrc2=size=352x288:rate=25", "noise=alls=12:allf=t", 352, 288, 25,
     kOriginal, "Advanced Simple@L3"},
    // A site's stream: no B-frames, so Simple.
    {"site_zoom", "mandelbrot=size=480x272:rate=25", "", 480, 272, 25, kSite, "Simple@L4a"},
    {"site_grain", "testsrc2=size=320x240:rate=25", "noise=alls=12:allf=t", 320, 240, 25, kSite,
     "Simple@L3"},
    {"pal_pattern", "testsrc2=size=720x576:rate=25", "", 720, 576, 25, kPlayer,
     "Advanced Simple@L5"},
    // 12 s at 30 fps: key frames 250 frames apart, the players' limit, not
    // 10 s.
    {"still_colour", "color=c=teal:size=320x240:rate=30", "", 320, 240, 30, kPlayer,
     "Advanced Simple@L3", true, 12, 250},
};

class ConvertRate : public ConvertTest, public ::testing::WithParamInterface<RateCase> {
protected:
    // Near-lossless input: the site's as FLV, others as MPEG-4 in Matroska.
    QString MakeInput(const RateCase& c)
    {
        const bool site = c.options.origin == InputOrigin::SiteStream;
        const QString path = Path(site ? "in.flv" : "in.mkv");
        QStringList args{"-f", "lavfi", "-i", c.source, "-t", QString::number(c.seconds)};
        if (!c.filters.isEmpty())
            args << "-vf" << c.filters;
        args << "-c:v" << (site ? "flv" : "mpeg4") << "-q:v" << "2" << path;
        RunFfmpeg(args);
        return path;
    }
};

TEST_P(ConvertRate, HoldsTheAskedRateWithinPlayerLimits)
{
    const RateCase& c = GetParam();
    const ConvertOutcome outcome =
        Convert(MakeInput(c), Path("out.avi"), nullptr, nullptr, c.options);
    ASSERT_TRUE(outcome.ok) << outcome.Message().toStdString();
    const FilePackets file = ReadPackets(Path("out.avi"));
    ASSERT_TRUE(file.error.isEmpty()) << file.error.toStdString();
    ASSERT_FALSE(file.packets.empty());
    EXPECT_NEAR(double(file.videoFrames), c.seconds * c.frameRate, 2.0);

    const double asked = std::min(double(c.width) * c.height * 3, kMaxAverageBitRate);
    const double rate = VideoBitRate(file.packets, c.seconds);
    EXPECT_LE(rate, asked * 1.1);
    if (!c.easy) {
        EXPECT_GE(rate, asked * 0.9);
    }
    EXPECT_EQ(file.profileLevel, LevelCode(c.level)) << c.level.toStdString();
    EXPECT_LE(rate, LevelBitRate(c.level));
    if (c.options.profile == ConvertProfile::Player) {
        EXPECT_EQ(VbvUnderflow(file.packets, c.frameRate), -1);
    }

    EXPECT_LE(LongestGop(file.packets), kMaxKeyFrameDistance);
    if (c.keyFrameDistance) {
        // In file order the B-frame shown before a key frame comes after it.
        EXPECT_NEAR(LongestGop(file.packets), c.keyFrameDistance, 1);
    }
    EXPECT_LE(LongestBRun(file.packets), 1);
    // The same read back by ffprobe's decoder, picture by picture.
    const QString types = PictureTypes(Path("out.avi"));
    ASSERT_FALSE(types.contains(QLatin1String("ERROR"))) << types.toStdString();
    EXPECT_LE(LongestBRun(types), 1) << types.toStdString();
    if (c.options.origin == InputOrigin::SiteStream) {
        EXPECT_EQ(file.videoDelay, 0);
        EXPECT_EQ(LongestBRun(file.packets), 0);
        EXPECT_EQ(types.count(QLatin1Char('B')), 0) << types.toStdString();
    } else {
        // Nearly every other picture, but for those before key frames.
        EXPECT_GE(types.count(QLatin1Char('B')), types.size() * 2 / 5) << types.toStdString();
    }
    EXPECT_EQ(FfmpegDecodeErrors(Path("out.avi")), "");
    ExpectOtherReaders(Path("out.avi"),
                       QStringLiteral("%1|%2|%3|XVID").arg(c.level).arg(c.width).arg(c.height),
                       file);
    // Tools that many players lack.
    if (HasProgram("mediainfo")) {
        const QStringList tools =
            ProgramOutput("mediainfo", {"--Inform=Video;%Format_Settings_QPel%|%Format_Settings_GMC%|"
                                        "%Format_Settings_Matrix%|%Format_Settings_PacketBitStream%|"
                                        "%Format_Settings_BVOP%",
                                        Path("out.avi")})
                .trimmed()
                .split(QLatin1Char('|'));
        ASSERT_EQ(tools.size(), 5) << tools.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(tools[0], QStringLiteral("No")) << "quarter-pixel motion";
        EXPECT_EQ(tools[1], QStringLiteral("0")) << "global motion compensation";
        EXPECT_TRUE(tools[2].startsWith(QStringLiteral("Default"))) << tools[2].toStdString();
        // Simple profile, which a site's stream names, has no MPEG
        // quantisation.
        const bool site = c.options.origin == InputOrigin::SiteStream;
        if (site)
            EXPECT_EQ(tools[2], QStringLiteral("Default (H.263)"));
        EXPECT_NE(tools[3], QStringLiteral("Yes")) << "packed bitstream";
        // B-frames in a row.
        EXPECT_EQ(tools[4], site ? QStringLiteral("No") : QStringLiteral("1"));
    }
}

INSTANTIATE_TEST_SUITE_P(Films, ConvertRate, ::testing::ValuesIn(kRates),
                         [](const auto& info) { return std::string(info.param.name); });

// A cut from one scene to another starts a key frame there (give or take the
// B-frame before it), long before the 250th frame; at frame 55, no multiple
// of a fixed key frame distance such as 12 or 25.
TEST_F(ConvertTest, KeyFrameAtSceneChange)
{
    RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=2.2", "-f", "lavfi",
               "-i", "mandelbrot=size=320x240:rate=25", "-filter_complex",
               "[1:v]trim=duration=2.8,setpts=PTS-STARTPTS[b];[0:v][b]concat=n=2:v=1", "-c:v",
               "mpeg4", "-q:v", "2", Path("in.mkv")});
    const ConvertOutcome outcome = Convert(Path("in.mkv"), Path("out.avi"), nullptr, nullptr,
                                           Options(InputOrigin::Other, ConvertProfile::Player));
    ASSERT_TRUE(outcome.ok) << outcome.Message().toStdString();
    const FilePackets file = ReadPackets(Path("out.avi"));
    ASSERT_TRUE(file.error.isEmpty()) << file.error.toStdString();
    std::vector<double> keys;
    for (const FilePacket& packet : file.packets)
        if (packet.video && packet.key)
            keys.push_back(packet.seconds);
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(keys.front(), 0.0);
    const bool atCut = std::any_of(keys.begin(), keys.end(),
                                   [](double t) { return std::abs(t - 2.2) <= 0.041; });
    EXPECT_TRUE(atCut) << ::testing::PrintToString(keys);
}

} // namespace
