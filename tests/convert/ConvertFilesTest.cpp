// The output file: replaced only by a finished conversion, never left half
// written, and gone when the conversion is aborted.

#include "ConvertTest.h"

#include "support/FlvFiles.h"
#include "support/MediaProbe.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

TEST_F(ConvertTest, SecondConversionReplacesFirst)
{
    // 8-bit paths: the job hands over UTF-8 names.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("vidéos"));
    const QString output = Path("vidéos/Ünïcode title.avi");
    FlvParams first;
    FlvParams second;
    second.width = 176;
    second.height = 144;

    ASSERT_TRUE(Convert(MakeFlv(Path("first.flv"), first), output).ok);
    ASSERT_EQ(ProbeFile(output).Find("video")->width, 320);
    const ConvertOutcome outcome = Convert(MakeFlv(Path("second.flv"), second), output);
    ASSERT_TRUE(outcome.ok) << outcome.Message().toStdString();

    const ProbeInfo avi = ProbeFile(output);
    ASSERT_EQ(avi.Count("video"), 1);
    EXPECT_EQ(avi.Find("video")->width, 176);
    EXPECT_EQ(avi.Find("video")->height, 144);
    EXPECT_EQ(QDir(Path("vidéos")).entryList(QDir::Files | QDir::Hidden), QStringList{"Ünïcode title.avi"});
}

// --- failures leave nothing behind and keep an earlier output --------------

struct FailureCase {
    const char* name;
    // Writes the input at the path it is given.
    std::function<void(const QString&)> makeInput;
    const char* output;
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

const FailureCase kFailures[] = {
    {"not_a_video", [](const QString& path) { WriteFile(path, "<html>Not found</html>\n"); },
     "out.avi"},
    {"empty_file", [](const QString& path) { WriteFile(path, ""); }, "out.avi"},
    {"sound_only",
     [](const QString& path) {
         FlvParams flv;
         flv.video = false;
         MakeFlv(path, flv);
     },
     "out.avi"},
    {"missing_output_folder", [](const QString& path) { MakeFlv(path, FlvParams{}); },
     "missing/out.avi"},
};

class ConvertFailure : public ConvertTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ConvertFailure, LeavesNoFileAndKeepsEarlierOne)
{
    const FailureCase& c = GetParam();
    c.makeInput(Path("in.flv"));
    WriteFile(Path("out.avi"), "earlier");
    const QStringList before = Files();

    std::atomic<int> progress{0};
    const ConvertOutcome outcome = Convert(Path("in.flv"), Path(c.output), &progress);

    EXPECT_FALSE(outcome.ok);
    EXPECT_FALSE(outcome.failedStep.isEmpty());
    EXPECT_FALSE(outcome.reason.isEmpty());
    EXPECT_FALSE(outcome.aborted);
    EXPECT_NE(progress.load(), 1000);
    EXPECT_EQ(Files(), before);
    EXPECT_EQ(ReadAll(Path("out.avi")), "earlier");
    EXPECT_FALSE(QDir(Path("missing")).exists());
}

INSTANTIATE_TEST_SUITE_P(Inputs, ConvertFailure, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConvertTest, FailureNamesStepAndReason)
{
    WriteFile(Path("in.flv"), "not a video");
    const ConvertOutcome outcome = Convert(Path("in.flv"), Path("out.avi"));
    ASSERT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.Message(), outcome.failedStep + ": " + outcome.reason);
    EXPECT_EQ(outcome.failedStep, "open input");
}

// --- abort ------------------------------------------------------------------

TEST_F(ConvertTest, AbortSetBeforehandConvertsNothing)
{
    MakeFlv(Path("in.flv"), FlvParams{});
    WriteFile(Path("out.avi"), "earlier");
    const std::atomic<bool> abort{true};

    const ConvertOutcome outcome = Convert(Path("in.flv"), Path("out.avi"), nullptr, &abort);

    EXPECT_FALSE(outcome.ok);
    EXPECT_TRUE(outcome.aborted);
    EXPECT_EQ(outcome.reason, "aborted");
    EXPECT_EQ(Files(), (QStringList{"in.flv", "out.avi"}));
    EXPECT_EQ(ReadAll(Path("out.avi")), "earlier");
}

// Keeps SIGPIPE from ending the test when the converter stops reading.
class IgnoreSigpipe {
public:
    IgnoreSigpipe()
    {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGPIPE, &ignore, &m_previous);
    }
    ~IgnoreSigpipe() { sigaction(SIGPIPE, &m_previous, nullptr); }

private:
    struct sigaction m_previous {};
};

// The input arrives through a pipe, so the test decides how far the
// converter gets: it is set to abort while its output is half written.
TEST_F(ConvertTest, AbortDuringConversionRemovesPartialFile)
{
    FlvParams small;
    small.width = 160;
    small.height = 120;
    small.seconds = 4;
    const QByteArray flv = ReadAll(MakeFlv(Path("source.flv"), small));
    QFile::remove(Path("source.flv"));
    ASSERT_EQ(mkfifo(Path("in.flv").toUtf8().constData(), 0600), 0);
    IgnoreSigpipe ignoreSigpipe;

    std::atomic<bool> abort{false};
    ConvertOutcome outcome;
    std::thread converter(
        [&] { outcome = Convert(Path("in.flv"), Path("out.avi"), nullptr, &abort); });

    // Opening a pipe without a reader fails (ENXIO) until the converter opens it.
    int fd = -1;
    QElapsedTimer clock;
    clock.start();
    while (fd < 0 && clock.elapsed() < 30000) {
        fd = ::open(Path("in.flv").toUtf8().constData(), O_WRONLY | O_NONBLOCK);
        if (fd < 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    auto writeAll = [&fd](const char* data, qsizetype size) {
        while (size > 0) {
            const ssize_t written = ::write(fd, data, size);
            if (written < 0 && errno == EAGAIN) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            if (written <= 0)
                return;
            data += written;
            size -= written;
        }
    };
    bool partialSeen = false;
    if (fd >= 0) {
        const qsizetype head = flv.size() * 3 / 4;
        writeAll(flv.constData(), head);
        // Wait for the temporary output to appear, header written.
        while (!partialSeen && clock.elapsed() < 30000) {
            partialSeen = Files().size() > 1;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        abort = true;
        // The rest would let a converter that ignores the flag finish.
        writeAll(flv.constData() + head, flv.size() - head);
        ::close(fd);
    } else {
        abort = true;
    }
    converter.join();

    ASSERT_GE(fd, 0) << "the converter never opened its input";
    EXPECT_TRUE(partialSeen);
    EXPECT_FALSE(outcome.ok);
    EXPECT_TRUE(outcome.aborted);
    EXPECT_EQ(Files(), QStringList{"in.flv"});
}

} // namespace
