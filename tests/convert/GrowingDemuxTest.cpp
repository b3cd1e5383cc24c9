// FFmpeg demuxing containers that can be read front to back while a
// download still writes them, through the converter's growing-file input.

#include "download/GrowingFile.h"
#include "inputs/ContainerSniffer.h"
#include "convert/ffmpeg/FfmpegPtr.h"
#include "convert/ffmpeg/GrowingInputIo.h"
#include "support/FlvFiles.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <ostream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

struct Container {
    std::string name;
    QString fileName;
    // ffmpeg's encoding options for the test pattern and the tone.
    QStringList codecs;
};

void PrintTo(const Container& c, std::ostream* out) { *out << c.name; }

// What a demuxer hands out, summed.
struct Packets {
    int streams = 0;
    int count = 0;
    std::int64_t bytes = 0;
    bool operator==(const Packets&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Packets& p)
{
    return out << p.streams << " streams, " << p.count << " packets, " << p.bytes << " bytes";
}

// Writes `seconds` of a tiny test pattern and tone in the codecs and
// container given; returns the file's bytes.
QByteArray MakeClip(const QString& path, const QStringList& codecs, int seconds)
{
    const QString duration = QString::number(seconds);
    RunFfmpeg(QStringList{"-f", "lavfi", "-i", "testsrc=size=96x64:rate=25:duration=" + duration,
                          "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=22050:duration=" + duration} +
              codecs + QStringList{path});
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opens and analyses the input as the converter does, then reads every
// packet; `firstPacket` is set once the first one is out. Empty on failure.
std::optional<Packets> Demux(convert::InputFormatPtr& context, std::atomic<bool>* firstPacket = nullptr)
{
    if (avformat_find_stream_info(context.get(), nullptr) < 0)
        return std::nullopt;
    Packets packets;
    packets.streams = static_cast<int>(context->nb_streams);
    convert::PacketPtr packet(av_packet_alloc());
    while (av_read_frame(context.get(), packet.get()) >= 0) {
        ++packets.count;
        packets.bytes += packet->size;
        av_packet_unref(packet.get());
        if (firstPacket)
            firstPacket->store(true);
    }
    return packets;
}

class GrowingDemuxTest : public ::testing::TestWithParam<Container> {
protected:
    void SetUp() override
    {
        m_path = m_dir.filePath(GetParam().fileName);
        // Long enough that MPEG-TS's analysis (up to 7 s of stream) ends
        // before the held-back tail.
        m_bytes = MakeClip(m_path, GetParam().codecs, 10);
        ASSERT_FALSE(m_bytes.isEmpty());
    }

    QTemporaryDir m_dir;
    QString m_path;
    QByteArray m_bytes;
};

TEST_P(GrowingDemuxTest, ReadsEveryPacketWhileTheFileArrives)
{
    // What lets a job start converting this container before the end.
    EXPECT_EQ(SniffContainer(m_bytes.left(65536), false).order, ReadOrder::FrontToBack);

    AVFormatContext* raw = nullptr;
    ASSERT_EQ(avformat_open_input(&raw, m_path.toUtf8().constData(), nullptr, nullptr), 0);
    convert::InputFormatPtr whole(raw);
    const std::optional<Packets> expected = Demux(whole);
    ASSERT_TRUE(expected);
    ASSERT_GT(expected->count, 100);

    const QString growingPath = m_dir.filePath(QStringLiteral("growing"));
    const int fd = ::open(growingPath.toUtf8().constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    GrowingFile state;
    std::atomic<bool> abort{false};
    std::atomic<bool> firstPacket{false};
    bool startedBeforeTail = false;
    // The download: small bursts, then the last fifth held back until the
    // converter has its first packet, or a while.
    std::thread download([&] {
        const qsizetype tail = m_bytes.size() * 4 / 5;
        for (qsizetype at = 0; at < m_bytes.size();) {
            if (at == tail) {
                const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (!firstPacket.load() && std::chrono::steady_clock::now() < limit)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                startedBeforeTail = firstPacket.load();
            }
            const qsizetype chunk = std::min<qsizetype>(
                {4096, m_bytes.size() - at, at < tail ? tail - at : m_bytes.size()});
            if (::write(fd, m_bytes.constData() + at, static_cast<std::size_t>(chunk)) != chunk)
                break;
            state.Grew(chunk);
            at += chunk;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        state.Finish();
    });

    convert::GrowingInputIo io(state, &abort);
    ASSERT_EQ(io.Open(growingPath.toUtf8()), std::nullopt);
    raw = avformat_alloc_context();
    ASSERT_NE(raw, nullptr);
    raw->pb = io.Context();
    raw->flags |= AVFMT_FLAG_CUSTOM_IO;
    std::optional<Packets> got;
    if (avformat_open_input(&raw, "", nullptr, nullptr) == 0) {
        convert::InputFormatPtr growing(raw);
        got = Demux(growing, &firstPacket);
    }
    // Whatever went wrong, the download must not wait for the reader.
    firstPacket.store(true);
    download.join();
    ::close(fd);

    ASSERT_TRUE(got);
    EXPECT_EQ(*got, *expected);
    EXPECT_EQ(io.Stopped(), convert::GrowingInputIo::Stop::None);
    EXPECT_TRUE(startedBeforeTail) << "the demuxer waited for the end of the file";
}

INSTANTIATE_TEST_SUITE_P(
    FrontToBack, GrowingDemuxTest,
    ::testing::Values(
        Container{"FLV", "in.flv", {"-c:v", "flv", "-c:a", "libmp3lame"}},
        Container{"MPEG_TS", "in.ts", {"-c:v", "mpeg2video", "-c:a", "mp2"}},
        Container{"WebM", "in.webm",
                  {"-c:v", "libvpx", "-deadline", "realtime", "-cpu-used", "8", "-threads", "1",
                   "-c:a", "libvorbis"}},
        Container{"MP4_index_first", "in.mp4",
                  {"-c:v", "mpeg4", "-c:a", "aac", "-movflags", "+faststart"}}),
    [](const ::testing::TestParamInfo<Container>& info) { return info.param.name; });

// The MP4 that ffmpeg writes by default has its index after the media data:
// converted once the download is whole.
TEST(ReadOrderOfFiles, Mp4IndexAfterTheMediaWaitsForTheWhole)
{
    QTemporaryDir dir;
    const QByteArray bytes =
        MakeClip(dir.filePath(QStringLiteral("late.mp4")), {"-c:v", "mpeg4", "-c:a", "aac"}, 1);
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_EQ(SniffContainer(bytes.left(65536), false).order, ReadOrder::WholeFirst);
}

}  // namespace
