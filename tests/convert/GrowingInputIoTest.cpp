// Reading a file while a download writes it, through the I/O context the
// converter hands FFmpeg, as FFmpeg reads it (avio_read, avio_seek).

#include "download/GrowingFile.h"
#include "convert/ffmpeg/GrowingInputIo.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <ostream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Stop = convert::GrowingInputIo::Stop;

// The byte at `pos` of the file the download writes after `restarts`
// restarts: each generation differs from the last at every position.
std::uint8_t Pattern(std::int64_t pos, std::uint64_t restarts)
{
    return static_cast<std::uint8_t>(pos * 7 + (pos >> 8) + restarts * 128);
}

// What the download does, in order.
struct WriterStep {
    enum Kind { Write, Pause, AwaitReader, Finish, Restart, Abort, SetAbortFlag } kind;
    int amount = 0;  // bytes for Write and AwaitReader, milliseconds for Pause
};

WriterStep Write(int bytes) { return {WriterStep::Write, bytes}; }
WriterStep Pause(int ms) { return {WriterStep::Pause, ms}; }
// Until the reader waits for the bytes after the first `bytes`, so that the
// next step finds it waiting.
WriterStep AwaitReader(int bytes) { return {WriterStep::AwaitReader, bytes}; }
constexpr WriterStep kFinish{WriterStep::Finish};
constexpr WriterStep kRestart{WriterStep::Restart};
// The job's abort through the shared state, which wakes the reader.
constexpr WriterStep kAbort{WriterStep::Abort};
// The job's abort as a signal handler gives it: the flag alone.
constexpr WriterStep kSetAbortFlag{WriterStep::SetAbortFlag};

// What the converter does, in order.
struct ReaderStep {
    enum Kind { ReadToEnd, Read, Seek, SeekNearEnd, AwaitDownload, Reopen } kind;
    std::int64_t amount = 0;  // bytes for Read, the offset for Seek
};

ReaderStep ReadToEnd() { return {ReaderStep::ReadToEnd}; }
ReaderStep Read(std::int64_t bytes) { return {ReaderStep::Read, bytes}; }
ReaderStep Seek(std::int64_t offset) { return {ReaderStep::Seek, offset}; }
// To 10 bytes before the end, as FFmpeg finds it: through the size.
ReaderStep SeekNearEnd() { return {ReaderStep::SeekNearEnd}; }
// Until the download has played all its steps.
ReaderStep AwaitDownload() { return {ReaderStep::AwaitDownload}; }
// A new reader over the file as it is now: the converter starting over.
ReaderStep Reopen() { return {ReaderStep::Reopen}; }

struct Case {
    std::string name;
    std::vector<WriterStep> writer;
    std::vector<ReaderStep> reader;
    // What the reader's last step returns: AVERROR_EOF, AVERROR_EXIT, or a
    // position for a seek.
    std::int64_t lastResult;
    Stop stop;
    // Bytes the reader got, over all its steps.
    std::int64_t bytesRead;
    // How often a waiting reader looks at the abort flag.
    std::chrono::milliseconds abortCheck = std::chrono::seconds(10);
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// The shared state as the reader sees it, telling the download where the
// reader waits.
class WatchedStream final : public GrowingStream {
public:
    explicit WatchedStream(GrowingFile& file) : m_file(file) {}

    Extent WaitBeyond(std::int64_t position, std::uint64_t generation,
                      const std::atomic<bool>* abort) override
    {
        m_waitingBeyond.store(position);
        const Extent extent = m_file.WaitBeyond(position, generation, abort);
        m_waitingBeyond.store(-1);
        return extent;
    }
    Extent Now(const std::atomic<bool>* abort) const override { return m_file.Now(abort); }

    std::int64_t WaitingBeyond() const { return m_waitingBeyond.load(); }

private:
    GrowingFile& m_file;
    std::atomic<std::int64_t> m_waitingBeyond{-1};
};

// Plays the download: writes the file with its own descriptor and reports to
// the shared state as the job does.
class Download {
public:
    Download(const QString& path, GrowingFile& state, std::atomic<bool>& abortFlag,
             const WatchedStream& reader)
        : m_fd(::open(path.toUtf8().constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)),
          m_state(state),
          m_abortFlag(abortFlag),
          m_reader(reader)
    {
    }
    ~Download()
    {
        Join();
        if (m_fd >= 0)
            ::close(m_fd);
    }

    void Start(std::vector<WriterStep> steps)
    {
        m_thread = std::thread([this, steps] {
            for (const WriterStep& step : steps)
                Play(step);
            m_done.store(Clock::now().time_since_epoch().count());
        });
    }
    void Join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    bool Opened() const { return m_fd >= 0; }
    // When the last step had been played.
    Clock::time_point Done() const { return Clock::time_point(Clock::duration(m_done.load())); }

private:
    void Play(const WriterStep& step)
    {
        switch (step.kind) {
        case WriterStep::Write: {
            std::vector<std::uint8_t> bytes(static_cast<std::size_t>(step.amount));
            for (std::size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = Pattern(m_written + static_cast<std::int64_t>(i), m_restarts);
            ASSERT_EQ(::write(m_fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
            m_written += step.amount;
            m_state.Grew(step.amount);
            break;
        }
        case WriterStep::Pause:
            std::this_thread::sleep_for(std::chrono::milliseconds(step.amount));
            break;
        case WriterStep::AwaitReader: {
            const Clock::time_point limit = Clock::now() + std::chrono::seconds(10);
            while (m_reader.WaitingBeyond() != step.amount && Clock::now() < limit)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ASSERT_EQ(m_reader.WaitingBeyond(), step.amount) << "the reader does not wait there";
            break;
        }
        case WriterStep::Finish:
            m_state.Finish();
            break;
        case WriterStep::Restart:
            // Counted before the file is cut, as the job must.
            m_state.Restart();
            ASSERT_EQ(::ftruncate(m_fd, 0), 0);
            ASSERT_EQ(::lseek(m_fd, 0, SEEK_SET), 0);
            m_written = 0;
            ++m_restarts;
            break;
        case WriterStep::Abort:
            m_state.Abort();
            break;
        case WriterStep::SetAbortFlag:
            m_abortFlag.store(true);
            break;
        }
    }

    int m_fd;
    GrowingFile& m_state;
    std::atomic<bool>& m_abortFlag;
    const WatchedStream& m_reader;
    std::thread m_thread;
    std::int64_t m_written = 0;
    std::uint64_t m_restarts = 0;
    std::atomic<Clock::rep> m_done{0};
};

std::chrono::nanoseconds ThreadCpuTime()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

class GrowingInputIoTest : public ::testing::TestWithParam<Case> {
protected:
    QString Path() const { return m_dir.filePath(QStringLiteral("stream")); }

    // Plays the reader's steps against the download; returns the last
    // step's result. Checks every byte read against what was written.
    std::int64_t PlayReader(const std::vector<ReaderStep>& steps, GrowingStream& state,
                            const std::atomic<bool>& abortFlag, Download& download)
    {
        auto io = std::make_unique<convert::GrowingInputIo>(state, &abortFlag);
        EXPECT_EQ(io->Open(Path().toUtf8()), std::nullopt);
        std::uint64_t generation = 0;
        std::int64_t result = 0;
        for (const ReaderStep& step : steps) {
            AVIOContext* pb = io->Context();
            switch (step.kind) {
            case ReaderStep::Reopen:
                generation = state.Now(nullptr).generation;
                io = std::make_unique<convert::GrowingInputIo>(state, &abortFlag);
                EXPECT_EQ(io->Open(Path().toUtf8()), std::nullopt);
                break;
            case ReaderStep::Seek:
                result = avio_seek(pb, step.amount, SEEK_SET);
                // A seek past what has arrived returns once it has.
                if (result >= 0) {
                    EXPECT_GE(state.Now(nullptr).available, step.amount);
                }
                break;
            case ReaderStep::SeekNearEnd:
                result = avio_seek(pb, avio_size(pb) - 10, SEEK_SET);
                break;
            case ReaderStep::AwaitDownload:
                download.Join();
                break;
            case ReaderStep::Read:
            case ReaderStep::ReadToEnd: {
                std::int64_t left = step.kind == ReaderStep::Read ? step.amount : INT64_MAX;
                std::vector<std::uint8_t> buffer(4096);
                while (left > 0) {
                    const std::int64_t at = avio_tell(pb);
                    const int got = avio_read(pb, buffer.data(),
                                              static_cast<int>(std::min<std::int64_t>(left, 4096)));
                    result = got;
                    if (got <= 0)
                        break;
                    for (int i = 0; i < got; ++i) {
                        if (buffer[i] != Pattern(at + i, generation)) {
                            ADD_FAILURE() << "byte " << at + i << " of generation " << generation
                                          << " is " << int(buffer[i]);
                            return result;
                        }
                    }
                    m_bytesRead += got;
                    left -= got;
                }
                break;
            }
            }
        }
        m_stop = io->Stopped();
        return result;
    }

    QTemporaryDir m_dir;
    std::int64_t m_bytesRead = 0;
    Stop m_stop = Stop::None;
};

TEST_P(GrowingInputIoTest, ReadsWhatWasWrittenAndStopsWhenTheDownloadEnds)
{
    const Case& c = GetParam();
    GrowingFile state(c.abortCheck);
    WatchedStream watched(state);
    std::atomic<bool> abortFlag{false};
    Download download(Path(), state, abortFlag, watched);
    ASSERT_TRUE(download.Opened());

    download.Start(c.writer);
    const std::chrono::nanoseconds cpuBefore = ThreadCpuTime();
    const std::int64_t result = PlayReader(c.reader, watched, abortFlag, download);
    const Clock::time_point returned = Clock::now();
    const std::chrono::nanoseconds cpu = ThreadCpuTime() - cpuBefore;
    download.Join();

    EXPECT_EQ(result, c.lastResult);
    EXPECT_EQ(m_stop, c.stop);
    EXPECT_EQ(m_bytesRead, c.bytesRead);
    // The last wait ends with the download's last report, not at some later
    // tick: well within the long abort check of the cases that do not set
    // the flag alone.
    EXPECT_LT(returned - download.Done(), std::chrono::seconds(2));
    // Waiting costs no CPU to speak of, though the download pauses.
    EXPECT_LT(cpu, std::chrono::milliseconds(100));
}

INSTANTIATE_TEST_SUITE_P(
    Writes, GrowingInputIoTest,
    ::testing::Values(
        Case{"bursts then the end",
             {Write(10000), Write(70000), Pause(20), Write(3), Write(1), kFinish},
             {ReadToEnd()},
             AVERROR_EOF, Stop::None, 80004},
        Case{"a pause at the end of what has arrived",
             {Write(5000), AwaitReader(5000), Pause(200), Write(5000), AwaitReader(10000), Pause(200), kFinish},
             {ReadToEnd()},
             AVERROR_EOF, Stop::None, 10000},
        Case{"the end with nothing written",
             {Pause(50), kFinish},
             {ReadToEnd()},
             AVERROR_EOF, Stop::None, 0},
        Case{"aborted through the state",
             {Write(4000), AwaitReader(4000), kAbort, Write(4000)},
             {ReadToEnd()},
             AVERROR_EXIT, Stop::Aborted, 4000},
        Case{"aborted by the flag alone",
             {Write(4000), AwaitReader(4000), kSetAbortFlag},
             {ReadToEnd()},
             AVERROR_EXIT, Stop::Aborted, 4000, std::chrono::milliseconds(20)},
        Case{"the download fails mid-way",
             {Write(6000), AwaitReader(6000), kAbort, Write(1000)},
             {ReadToEnd()},
             AVERROR_EXIT, Stop::Aborted, 6000},
        Case{"a failure with bytes not yet read",
             {Write(60000), kAbort},
             {AwaitDownload(), Read(20000)},
             AVERROR_EXIT, Stop::Aborted, 0},
        Case{"a seek back inside what has arrived",
             {Write(50000), AwaitReader(50000), Write(10000), kFinish},
             {Read(40000), Seek(100), Read(100), Seek(39000), ReadToEnd()},
             AVERROR_EOF, Stop::None, 40000 + 100 + 21000},
        Case{"a seek past what has arrived waits for it",
             {Write(1000), Pause(100), Write(30000), Pause(100), Write(30000), kFinish},
             {Seek(50000), Read(10000), Seek(0), Read(1000)},
             1000, Stop::None, 11000},
        // FFmpeg seeks forward by reading in a stream that is still
        // arriving, and takes a failed read for the end of the file: only
        // Stopped() tells the two apart.
        Case{"a seek past what has arrived when the download fails",
             {Write(1000), Pause(100), kAbort},
             {Seek(50000)},
             AVERROR_EOF, Stop::Aborted, 0},
        Case{"a seek to the end once the download is whole",
             {Write(3000), Pause(50), Write(3000), kFinish},
             {ReadToEnd(), SeekNearEnd(), ReadToEnd(), Seek(10), ReadToEnd()},
             AVERROR_EOF, Stop::None, 6000 + 10 + 5990},
        Case{"a restart from zero stops the reader",
             {Write(6000), AwaitReader(6000), kRestart, Write(8000), kFinish},
             {ReadToEnd()},
             AVERROR_EXIT, Stop::Restarted, 6000},
        Case{"a new reader after a restart reads the new file",
             {Write(6000), AwaitReader(6000), kRestart, Pause(50), Write(8000), kFinish},
             {ReadToEnd(), Reopen(), ReadToEnd()},
             AVERROR_EOF, Stop::None, 6000 + 8000}),
    [](const ::testing::TestParamInfo<Case>& info) {
        std::string name = info.param.name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

// Until the download is whole the size is unknown, so a demuxer that asks
// reads on without it; then it is the file's.
TEST(GrowingInputIoSize, UnknownWhileTheDownloadGrows)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stream"));
    GrowingFile state;
    std::atomic<bool> abortFlag{false};
    WatchedStream watched(state);
    Download download(path, state, abortFlag, watched);
    download.Start({Write(5000)});
    download.Join();

    convert::GrowingInputIo io(state, &abortFlag);
    ASSERT_EQ(io.Open(path.toUtf8()), std::nullopt);
    EXPECT_LT(avio_size(io.Context()), 0);
    EXPECT_EQ(io.Stopped(), Stop::None);

    state.Finish();
    EXPECT_EQ(avio_size(io.Context()), 5000);
}

TEST(GrowingInputIoOpen, MissingFileIsAFailedStep)
{
    GrowingFile state;
    convert::GrowingInputIo io(state, nullptr);
    const convert::Status status = io.Open("/nonexistent/stream");
    ASSERT_TRUE(status);
    EXPECT_EQ(status->step, QStringLiteral("open input"));
}

}  // namespace
