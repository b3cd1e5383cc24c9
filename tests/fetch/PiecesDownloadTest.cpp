// Debian's yt-dlp downloading an HLS video served on loopback (reached
// through the proxy variable under real-looking host names), from the answer
// it gave for a page that names the video; stand-in programs for the
// failures a user's yt-dlp may have.
#include "fetch/PiecesDownload.h"

#include "platform/ChildProcess.h"
#include "extractor/ProcessList.h"
#include "support/ExtractorPages.h"
#include "support/FileContents.h"
#include "support/MediaFiles.h"
#include "support/SiteServer.h"
#include "support/StreamFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>

// The kind by name in failure messages.
void PrintTo(PiecesDownload::Kind kind, std::ostream* out)
{
    // Indexed by the enum's value, so the names must keep the order of PiecesDownload::Kind's
    // enumerators.
    static const char* const names[] = {"Done", "Failed", "Stalled", "Aborted"};
    *out << names[static_cast<int>(kind)];
}

namespace {

using PiecesKind = PiecesDownload::Kind;

// Real-looking hosts that only the test's SiteServer answers; yt-dlp reaches them through the
// proxy that ProxyEnvironment sets.
const std::string kLivePage = "http://news.example/live";
// ServeFolder publishes the made pieces under these prefixes; HoldSegment and the failing cases
// replace single files under kHls.
const std::string kHls = "http://media.example/hls/";
const std::string kDash = "http://media.example/dash/";

// Requests that get no answer until the gate opens.
class Gate {
public:
    void Wait()
    {
        std::unique_lock lock(m_mutex);
        // Waits at most 60 seconds, so a held handler returns even if no test opens the gate. The
        // predicate also covers an Open that ran before Wait, and spurious wakeups.
        m_changed.wait_for(lock, std::chrono::seconds(60), [this] { return m_open; });
    }
    void Open()
    {
        {
            std::lock_guard lock(m_mutex);
            // Set under the mutex, so a waiter cannot test the flag and fall asleep between the
            // store and the notify.
            m_open = true;
        }
        // Wakes every held request at once.
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

// Sets an environment variable for the lifetime of the object.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const QByteArray& value) : m_name(name)
    {
        // The old value is kept only when the variable was set, so the destructor can tell
        // restoring from removing.
        if (const char* old = std::getenv(name))
            m_old = QByteArray(old);
        ::setenv(name, value.constData(), 1);
    }
    ~ScopedVariable()
    {
        if (m_old)
            ::setenv(m_name, m_old->constData(), 1);
        else
            ::unsetenv(m_name);
    }
    // A copy would restore or unset the variable a second time.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    // Points at the caller's string, which must outlive the object; every use here passes a
    // literal.
    const char* m_name;
    std::optional<QByteArray> m_old;
};

// What ffprobe, a reader of our own, finds in a file: "format_name=...",
// "codec_name=..." and "duration=..." lines.
QString Probe(const QString& path)
{
    QProcess probe;
    // Asks for the container's format name and duration and each stream's codec, one key=value per
    // line with no section wrappers.
    probe.start(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries",
                                             "format=format_name,duration:stream=codec_name", "-of",
                                             "default=noprint_wrappers=1", path});
    // Waits up to 60 seconds; when ffprobe gives nothing, the output is empty and the checks after
    // it fail with that empty text in their message.
    probe.waitForFinished(60000);
    return QString::fromUtf8(probe.readAllStandardOutput());
}

// Gives the number after the first "duration=", e.g. "duration=3.012000" gives 3.012. Gives -1
// when there is none, which none of the tolerances used here accept.
double ProbedDuration(const QString& probed)
{
    for (const QString& line : probed.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("duration=")))
            return line.mid(9).toDouble();
    }
    return -1;
}

// Pieces made by ffmpeg and yt-dlp's answer for a page naming them: made
// once per test program, as they never change.
struct Answered {
    // Keeps the made pieces on disk for the whole test program; the folder goes when the static
    // owner is destroyed at exit.
    QTemporaryDir media;
    QByteArray answer;
    // Empty when yt-dlp exited normally with status 0; otherwise its stderr, which Serve reports
    // as a failure.
    QString error;
};

std::unique_ptr<Answered> Answer(QStringList (*make)(const QString&, const ClipParams&), const std::string& prefix,
                                 const char* manifest)
{
    auto made = std::make_unique<Answered>();
    make(made->media.path(), {160, 120, 3.0, 10});
    // A server of its own, gone once the answer is read. The fixture's server later serves the
    // same folder under the same prefix, so the format URLs in the answer still lead to the
    // pieces.
    SiteServer server;
    ServeFolder(server, prefix, made->media.path());
    // The page names prefix + manifest, so the media yt-dlp finds is the folder just served.
    server.Serve(kLivePage, ExtractorPage("in-pieces.html", {{"MEDIA", prefix + manifest}}));
    const ProxyEnvironment proxy(server.ProxyUrl());
    // Never set, so this run cannot be aborted.
    const std::atomic<bool> never{false};
    // -J prints the whole answer as one JSON object without downloading. --ignore-config and
    // --no-update keep a user's settings and self-update out of the run. "--" keeps the URL from
    // being read as an option.
    const ProcessResult run = RunChildProcess(
        QStringLiteral("yt-dlp"),
        {"--ignore-config", "--no-update", "--no-playlist", "-J", "--", QString::fromStdString(kLivePage)}, {}, never);
    made->answer = run.output;
    // A non-zero status or any end other than a normal exit records stderr; the answer keeps
    // whatever stdout held.
    if (run.end != ProcessResult::End::Exited || run.exitCode != 0)
        made->error = QString::fromUtf8(run.errors);
    return made;
}

const Answered& HlsAnswer()
{
    // A function-local static: made on the first call only and shared by every later test, since
    // making pieces and asking yt-dlp are slow.
    static const std::unique_ptr<Answered> answered = Answer(MakeHls, kHls, "index.m3u8");
    return *answered;
}

const Answered& DashAnswer()
{
    static const std::unique_ptr<Answered> answered = Answer(MakeDash, kDash, "manifest.mpd");
    return *answered;
}

class PiecesDownloadTest : public ::testing::Test {
protected:
    // Every test needs the real yt-dlp; without it each test stops here with the install hint
    // instead of failing later with an unrelated reason.
    void SetUp() override
    {
        ASSERT_EQ(ytDlp.state, ExtractorProgram::State::Ready)
            << "the tests need Debian's yt-dlp: tools/install-deps.sh";
    }
    // Lets any request held by HoldSegment return before the fixture's server is torn down.
    void TearDown() override { gate.Open(); }

    // yt-dlp's answer for a page with an HLS video (or DASH), and its
    // pieces, served.
    QByteArray Serve(const Answered& answered, const std::string& prefix)
    {
        // EXPECT rather than ASSERT, because gtest's ASSERT cannot be used in a function that
        // returns a value; a failed extraction still lets the test go on and fail later.
        EXPECT_TRUE(answered.error.isEmpty()) << answered.error.toStdString();
        ServeFolder(server, prefix, answered.media.path());
        return answered.answer;
    }
    QByteArray HlsServed() { return Serve(HlsAnswer(), kHls); }
    // The answer's chosen format.
    static QString FormatId(const QByteArray& answer)
    {
        // Reads the top-level "format_id", the format yt-dlp chose. Text that is not a JSON object
        // gives an empty string.
        return QJsonDocument::fromJson(answer).object().value(QLatin1String("format_id")).toString();
    }
    // Segment number index never answers while the test runs.
    void HoldSegment(int index)
    {
        // Replaces seg<index>.ts with a handler that blocks until the gate opens and then answers
        // 503, so the download makes no progress past that segment.
        server.ServeHandler(kHls + "seg" + std::to_string(index) + ".ts",
                            [this](const httplib::Request&, httplib::Response& response) {
                                gate.Wait();
                                response.status = 503;
                            });
    }

    // Each report goes into seen before also sees it, so a test can both check the whole sequence
    // and react midway, e.g. by setting abort.
    PiecesDownload Download(const QByteArray& answer, const QString& formatId, const PiecesLimits& limits = {},
                            const std::function<void(const PiecesProgress&)>& also = {})
    {
        return DownloadPieces(program, answer, formatId, folder.path(), abort,
                              [&](const PiecesProgress& progress) {
                                  seen.push_back(progress);
                                  if (also)
                                      also(progress);
                              },
                              limits);
    }

    // Everything in the folder, hidden entries too.
    QStringList Left() const
    {
        // Lists hidden and system entries too, so no leftover escapes the check whatever its name.
        return QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    // No process of the download left running.
    bool NoneLeft() const
    {
        // True once ProcessesWorkingIn finds nothing for the download folder; WaitFor gives a
        // child that is still exiting time to go.
        return WaitFor([&] { return ProcessesWorkingIn(folder.path()).empty(); });
    }
    // A stand-in for yt-dlp that answers --version with 2023.03.04 and runs
    // body otherwise.
    void StandIn(const QByteArray& body)
    {
        // The script answers --version first, so FindExtractorProgram can read a version (the
        // too-old reason repeats it); every other call runs body.
        const QString path = WriteFixture(standIns.filePath(QStringLiteral("yt-dlp")),
                                          "#!/bin/sh\nif [ \"$1\" = --version ]; then echo 2023.03.04; exit 0; fi\n" +
                                              body);
        // Owner read, write and execute; without the execute bit the script could not be run as a
        // program.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // From here on program is the script, while ytDlp stays the real one that SetUp checked.
        program = FindExtractorProgram(path);
    }

    // An empty path asks FindExtractorProgram for the installed yt-dlp.
    const ExtractorProgram ytDlp = FindExtractorProgram(QString());
    // The program each Download runs; StandIn replaces it.
    ExtractorProgram program = ytDlp;
    // Declared before server, so it is destroyed after the server whose handlers wait on it.
    Gate gate;
    SiteServer server;
    // Points the proxy variable at server for the fixture's lifetime, so yt-dlp's requests to the
    // example hosts reach it.
    ProxyEnvironment proxy{server.ProxyUrl()};
    QTemporaryDir folder;
    // Scripts and mark files live apart from the download folder, so Left never counts them.
    QTemporaryDir standIns;
    std::atomic<bool> abort{false};
    // Every progress report in order, across all downloads made in one test.
    std::vector<PiecesProgress> seen;
};

TEST_F(PiecesDownloadTest, HlsVideoDownloadedWithGrowingProgressAndNoFfmpeg)
{
    // An ffmpeg or ffprobe on PATH that yt-dlp could find leaves a mark.
    const QString mark = standIns.filePath(QStringLiteral("ffmpeg-ran"));
    // Both are scripts that touch the mark and fail; their folder goes first on PATH below, so
    // they are what yt-dlp would find under these names.
    for (const char* name : {"ffmpeg", "ffprobe"}) {
        const QString path = WriteFixture(standIns.filePath(QLatin1String(name)),
                                          "#!/bin/sh\ntouch '" + QFile::encodeName(mark) + "'\nexit 1\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray answer = HlsServed();
    // The answer must choose the HLS format, or the rest of the test would check another transfer.
    ASSERT_EQ(FormatId(answer), "hls");
    PiecesDownload done;
    {
        // Only for the download itself: Probe below must reach the real ffprobe once the variable
        // is restored.
        const ScopedVariable path("PATH", QFile::encodeName(standIns.path()) + ":" + qgetenv("PATH"));
        done = Download(answer, QStringLiteral("hls"));
    }
    ASSERT_EQ(done.kind, PiecesKind::Done) << done.reason.toStdString();
    // The file is named piece.<format id>.mp4 in the download folder.
    EXPECT_EQ(done.path, QDir(folder.path()).filePath(QStringLiteral("piece.hls.mp4")));
    // Nothing else remains: no part files and no answer file.
    EXPECT_EQ(Left(), QStringList{QStringLiteral("piece.hls.mp4")});
    EXPECT_FALSE(QFile::exists(mark)) << "yt-dlp ran ffmpeg or ffprobe";

    // A download of HLS named .mp4 holds MPEG-TS, as fetched.
    const QString probed = Probe(done.path);
    EXPECT_TRUE(probed.contains(QLatin1String("codec_name=h264"))) << probed.toStdString();
    EXPECT_TRUE(probed.contains(QLatin1String("codec_name=aac"))) << probed.toStdString();
    EXPECT_TRUE(probed.contains(QLatin1String("format_name=mpegts"))) << probed.toStdString();
    EXPECT_NEAR(ProbedDuration(probed), 3.0, 0.2) << probed.toStdString();

    // At least three reports, so growth between them can be seen and not only a start and an end.
    ASSERT_GE(seen.size(), 3u);
    // The byte count never goes down from one report to the next.
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_GE(seen[i].bytes, seen[i - 1].bytes) << "line " << i;
    EXPECT_GT(seen.back().bytes, seen.front().bytes);
    // The last report's bytes equal the file's size, and its estimate equals its bytes, so the
    // final figure is exact.
    EXPECT_EQ(seen.back().bytes, static_cast<quint64>(QFileInfo(done.path).size()));
    EXPECT_EQ(seen.back().estimate, seen.back().bytes);
    // At some point yt-dlp reported 3 fragments in all, a current fragment and an estimate, so
    // fragment progress is read and not just byte counts.
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const PiecesProgress& p) {
        return p.fragments == 3 && p.fragment >= 1 && p.estimate > 0;
    }));
}

TEST_F(PiecesDownloadTest, DashPictureAndSoundDownloadedApart)
{
    const QByteArray answer = Serve(DashAnswer(), kDash);
    // Exactly two formats, picture and sound; each must be fetched by DASH segments.
    const QJsonArray formats = QJsonDocument::fromJson(answer).object().value(QLatin1String("formats")).toArray();
    ASSERT_EQ(formats.size(), 2);
    QStringList codecs;
    for (const QJsonValue& format : formats) {
        const QString id = format.toObject().value(QLatin1String("format_id")).toString();
        SCOPED_TRACE(id.toStdString());
        EXPECT_EQ(format.toObject().value(QLatin1String("protocol")).toString(), "http_dash_segments");
        // Each format downloads alone into the same folder; the expected two files at the end show
        // that their names differ.
        const PiecesDownload done = Download(answer, id);
        ASSERT_EQ(done.kind, PiecesKind::Done) << done.reason.toStdString();
        const QString probed = Probe(done.path);
        EXPECT_NEAR(ProbedDuration(probed), 3.0, 0.1) << probed.toStdString();
        // Keeps each file's codec lines. Sorted together they must be exactly one h264 and one
        // aac, so neither file holds both streams.
        codecs << probed.split(QLatin1Char('\n')).filter(QStringLiteral("codec_name="));
    }
    codecs.sort();
    EXPECT_EQ(codecs, (QStringList{QStringLiteral("codec_name=aac"), QStringLiteral("codec_name=h264")}));
    // One file per format and nothing else left.
    EXPECT_EQ(Left().size(), 2);
}

TEST_F(PiecesDownloadTest, OnlyTheChosenFormatIsFetched)
{
    // "-f mp4" alone would pick the best of every format with that
    // extension, here the larger one over plain http.
    QJsonObject video = QJsonDocument::fromJson(HlsServed()).object();
    // The first format of the real answer becomes "mp4". Its copy "larger" has a larger height and
    // a plain http URL that nothing serves.
    QJsonObject pieces = video.value(QLatin1String("formats")).toArray().first().toObject();
    pieces.insert(QLatin1String("format_id"), QStringLiteral("mp4"));
    QJsonObject larger = pieces;
    larger.insert(QLatin1String("format_id"), QStringLiteral("larger"));
    larger.insert(QLatin1String("protocol"), QStringLiteral("http"));
    larger.insert(QLatin1String("url"), QString::fromStdString(kHls + "larger.mp4"));
    larger.insert(QLatin1String("height"), 720);
    video.insert(QLatin1String("formats"), QJsonArray{pieces, larger});

    // The format id "mp4" must pick just that format by id.
    const PiecesDownload done = Download(QJsonDocument(video).toJson(), QStringLiteral("mp4"));
    ASSERT_EQ(done.kind, PiecesKind::Done) << done.reason.toStdString();
    // The name comes from the format id, hence the doubled extension.
    EXPECT_EQ(QFileInfo(done.path).fileName(), "piece.mp4.mp4");
    // No request anywhere named the larger format's file.
    for (const std::string& target : server.Targets())
        EXPECT_EQ(target.find("larger"), std::string::npos) << target;
}

TEST_F(PiecesDownloadTest, AbortMidwayLeavesNothing)
{
    const QByteArray answer = HlsServed();
    // Segment 1 never answers, so the download is still running when abort is set.
    HoldSegment(1);
    // Aborts as soon as a report gives fragment 1 or higher, which comes while segment 1 is held.
    const PiecesDownload aborted = Download(answer, FormatId(answer), {}, [&](const PiecesProgress& progress) {
        if (progress.fragment >= 1)
            abort = true;
    });
    EXPECT_EQ(aborted.kind, PiecesKind::Aborted);
    // An abort always reads with this fixed reason.
    EXPECT_EQ(aborted.reason, "transfer aborted");
    EXPECT_FALSE(seen.empty());
    // Pieces and part files are all removed; the folder is empty.
    EXPECT_EQ(Left(), QStringList());
    EXPECT_TRUE(NoneLeft());
}

// In a folder that outlives the run, an abort leaves yt-dlp's part files
// (but not the answer, which holds the page's secrets), and the next call
// asks only for the segments it had not written.
TEST_F(PiecesDownloadTest, AbortInAFolderToContinueKeepsThePartsForTheNextCall)
{
    const QByteArray answer = HlsServed();
    // Segments 0 and 1 answer and segment 2 is held, so the abort comes after two segments are
    // written.
    HoldSegment(2);
    // This folder is both where the download happens and the last argument, the folder whose parts
    // are kept, so they survive between the two calls.
    const QString kept = QDir(folder.path()).filePath(QStringLiteral("picture.pieces"));
    const auto download = [&](const std::function<void(const PiecesProgress&)>& also) {
        // kept is passed twice: as the download folder and as the folder to continue from.
        return DownloadPieces(program, answer, FormatId(answer), kept, abort, also, {}, kept);
    };
    const PiecesDownload aborted = download([&](const PiecesProgress& progress) {
        if (progress.fragment >= 2)
            abort = true;
    });
    ASSERT_EQ(aborted.kind, PiecesKind::Aborted);
    const QStringList parts = QDir(kept).entryList(QDir::Files | QDir::Hidden);
    EXPECT_FALSE(parts.isEmpty());
    EXPECT_FALSE(parts.contains(QStringLiteral("video.json"))) << parts.join(", ").toStdString();
    EXPECT_TRUE(NoneLeft());

    // Counts the requests, over both calls, whose target names the segment.
    const auto asked = [this](const std::string& segment) {
        const std::vector<std::string> targets = server.Targets();
        return std::count_if(targets.cbegin(), targets.cend(),
                             [&](const std::string& target) { return target.find(segment) != std::string::npos; });
    };
    // Each finished segment was asked for once before the abort.
    ASSERT_EQ(asked("seg0.ts"), 1);
    ASSERT_EQ(asked("seg1.ts"), 1);
    // Segment 2 is answered from here on: the gate releases the held request, and ServeFolder puts
    // the real file back in place of the handler.
    gate.Open();
    ServeFolder(server, kHls, HlsAnswer().media.path());
    // Cleared, or the second call would be aborted at once.
    abort = false;
    const PiecesDownload done = download({});
    ASSERT_EQ(done.kind, PiecesKind::Done) << done.reason.toStdString();
    EXPECT_EQ(done.path, QDir(kept).filePath(QStringLiteral("piece.hls.mp4")));
    EXPECT_EQ(QDir(kept).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("piece.hls.mp4")});
    // Still once each: the second call took segments 0 and 1 from the parts instead of asking
    // again.
    EXPECT_EQ(asked("seg0.ts"), 1);
    EXPECT_EQ(asked("seg1.ts"), 1);
    // The file runs the whole clip, so the kept segments joined with the new ones.
    EXPECT_NEAR(ProbedDuration(Probe(done.path)), 3.0, 0.2);
}

// Part files that yt-dlp would restart but append to (an index cut short by
// a kill, a part file whose index is gone) are dropped first: the file is
// the one a clean download gives, not the start twice.
TEST_F(PiecesDownloadTest, PartsYtDlpCannotContinueAreDroppedFirst)
{
    const QByteArray answer = HlsServed();
    // The clean download gives the bytes that every case below must reproduce.
    const PiecesDownload clean = Download(answer, FormatId(answer));
    ASSERT_EQ(clean.kind, PiecesKind::Done) << clean.reason.toStdString();
    const QByteArray whole = ReadAll(clean.path);
    const struct {
        const char* name;
        QByteArray index;  // null: no index file
    } cases[] = {
        {"index cut short", ""},
        {"index not JSON", "{\"downloader\": {\"current_fr"},
        {"no index", QByteArray()},
    };
    for (const auto& c : cases) {
        // One folder per case, named by its position (kept-0, kept-1, kept-2), so no case sees
        // another's files.
        const QString kept = QDir(folder.path()).filePath(QStringLiteral("kept-") + QString::number(&c - cases));
        QDir().mkpath(kept);
        // The part is half of a finished file. If yt-dlp appended to it instead of starting over,
        // the result would be longer than whole.
        WriteFixture(QDir(kept).filePath("piece.hls.mp4.part"), whole.left(whole.size() / 2));
        // A QByteArray built from "" is empty but not null, so the first case writes an empty
        // index; only QByteArray() writes none.
        if (!c.index.isNull())
            WriteFixture(QDir(kept).filePath("piece.hls.mp4.ytdl"), c.index);
        const PiecesDownload done =
            DownloadPieces(program, answer, FormatId(answer), kept, abort, {}, {}, kept);
        ASSERT_EQ(done.kind, PiecesKind::Done) << c.name << ": " << done.reason.toStdString();
        // Byte for byte the clean download.
        EXPECT_TRUE(ReadAll(done.path) == whole) << c.name;
    }
}

TEST_F(PiecesDownloadTest, SegmentThatNeverAnswersStalls)
{
    const QByteArray answer = HlsServed();
    HoldSegment(1);
    PiecesLimits limits;
    // A 3-second limit: the held segment never answers, so the reports stop and the download ends
    // as stalled.
    limits.stall = std::chrono::seconds(3);
    const PiecesDownload stalled = Download(answer, FormatId(answer), limits);
    EXPECT_EQ(stalled.kind, PiecesKind::Stalled);
    // The reason quotes the limit in seconds.
    EXPECT_EQ(stalled.reason, "the transfer stalled: yt-dlp reported no progress for 3 s");
    EXPECT_FALSE(seen.empty());
    EXPECT_EQ(Left(), QStringList());
    EXPECT_TRUE(NoneLeft());
}

TEST_F(PiecesDownloadTest, FailingPiecesLeaveNothing)
{
    const QByteArray answer = HlsServed();
    const struct {
        const char* name;
        std::function<void(SiteServer&)> serve;
        const char* reason;
    } cases[] = {
        {"missing segment",
         [](SiteServer& server) { server.ServeHandler(kHls + "seg1.ts", [](auto&, auto& r) { r.status = 404; }); },
         "yt-dlp: fragment 2 not found, unable to continue"},
        {"missing playlist",
         [](SiteServer& server) { server.ServeHandler(kHls + "index.m3u8", [](auto&, auto& r) { r.status = 404; }); },
         "yt-dlp: unable to download video data: HTTP Error 404: Not Found"},
        {"segment on this computer",
         [](SiteServer& server) {
             // The playlist's only segment is a file: URL. The expected end is "fragment 1 not
             // found", so nothing local becomes part of the download.
             server.Serve(kHls + "index.m3u8",
                          "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\nfile:///etc/hostname\n#EXT-X-ENDLIST\n",
                          "application/vnd.apple.mpegurl");
         },
         "yt-dlp: fragment 1 not found, unable to continue"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case changes one file on the shared server; the loop's end serves the folder again,
        // so the next case starts from working media.
        c.serve(server);
        const PiecesDownload failed = Download(answer, FormatId(answer));
        EXPECT_EQ(failed.kind, PiecesKind::Failed);
        // yt-dlp counts fragments from 1 and the segment files count from 0, so a missing seg1.ts
        // reads as fragment 2.
        EXPECT_EQ(failed.reason, c.reason);
        EXPECT_EQ(Left(), QStringList());
        ServeFolder(server, kHls, HlsAnswer().media.path());
    }
    // Checked once after all cases; a process left by any case would still be found here.
    EXPECT_TRUE(NoneLeft());
}

TEST_F(PiecesDownloadTest, AnswersRefusedBeforeYtDlpRuns)
{
    // A stand-in that leaves a mark shows whether anything ran.
    const QString mark = standIns.filePath(QStringLiteral("ran"));
    // The script touches the mark whenever it is run with anything but --version.
    StandIn("touch '" + QFile::encodeName(mark) + "'\n");
    // One valid video with one format, "hls", for the two format-id cases.
    const QByteArray one = R"({"id":"v","title":"t","formats":[{"format_id":"hls","url":"http://x/a.m3u8"}]})";
    const struct {
        const char* name;
        QByteArray answer;
        const char* formatId;
        const char* reason;
    } cases[] = {
        {"not JSON", "{\"id\": ", "hls", "yt-dlp's answer is not one video's JSON"},
        {"a list", "[1, 2]", "hls", "yt-dlp's answer is not one video's JSON"},
        {"a playlist", R"({"_type":"playlist","entries":[]})", "hls", "yt-dlp's answer is not one video's JSON"},
        {"live", R"({"id":"v","is_live":true,"formats":[{"format_id":"hls"}]})", "hls",
         "this page's video is a live stream, which is not supported"},
        {"upcoming", R"({"id":"v","live_status":"is_upcoming","formats":[{"format_id":"hls"}]})", "hls",
         "this page's video is a live stream, which is not supported"},
        {"no such format", one, "dash-1", "yt-dlp's answer has no format \"dash-1\""},
        {"no format named", one, "", "yt-dlp's answer has no format \"\""},
    };
    // Broken JSON, a list and a playlist share one reason; both is_live and an upcoming
    // live_status count as live; an id missing from formats, even an empty one, is named in
    // quotes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PiecesDownload failed = Download(c.answer, QString::fromUtf8(c.formatId));
        EXPECT_EQ(failed.kind, PiecesKind::Failed);
        EXPECT_EQ(failed.reason, c.reason);
    }
    // The mark is still absent after every case, so no refused answer ever reached the program.
    EXPECT_FALSE(QFile::exists(mark));
    EXPECT_EQ(Left(), QStringList());
}

TEST_F(PiecesDownloadTest, YtDlpFailuresReadForTheUser)
{
    // A valid answer, so the script always runs and the reason comes from what it prints or how it
    // ends.
    const QByteArray answer = R"({"id":"v","title":"t","formats":[{"format_id":"hls","url":"http://x/a.m3u8"}]})";
    const struct {
        const char* name;
        QByteArray body;
        const char* reason;
    } cases[] = {
        {"too old", "echo 'Usage: yt-dlp [OPTIONS] URL' >&2\necho 'yt-dlp: error: no such option: --progress-template' >&2\nexit 2\n",
         "yt-dlp 2023.03.04 is too old (it does not know --progress-template)"},
        {"error line", "echo 'WARNING: w' >&2\necho 'ERROR: first' >&2\necho 'ERROR: fragment 3 not found' >&2\nexit 1\n",
         "yt-dlp: fragment 3 not found"},
        {"traceback",
         "printf 'Traceback (most recent call last):\\n  File \"x\", line 1\\nyt_dlp.utils.ExtractorError: "
         "[generic] v: Requested format is not available\\n' >&2\nexit 1\n",
         "yt-dlp: [generic] v: Requested format is not available"},
        {"silent", "exit 3\n", "yt-dlp ended with exit status 3 without saying why"},
        {"nothing written", "exit 0\n", "yt-dlp reported success but wrote 0 files, not one"},
        {"crash", "kill -SEGV $$\n", "yt-dlp crashed"},
    };
    // A usage error naming an unknown option reads as too old, with the version from --version.
    // The last ERROR line wins, minus its prefix. A traceback gives its final exception's message.
    // Silence gives the exit status, success with no file is a failure, and a signal is a crash.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes its script over the previous one at the same path.
        StandIn(c.body);
        const PiecesDownload failed = Download(answer, QStringLiteral("hls"));
        EXPECT_EQ(failed.kind, PiecesKind::Failed);
        EXPECT_EQ(failed.reason, c.reason);
        EXPECT_EQ(Left(), QStringList());
    }
}

TEST_F(PiecesDownloadTest, AnswerGivenAsAPrivateFileWithOnlyTheChosenFormat)
{
    // The stand-in keeps the file's mode and text, and writes the piece.
    const QString kept = standIns.filePath(QStringLiteral("kept"));
    // The script takes the argument after --load-info-json as the answer's path. It records that
    // file's mode and a copy, prints two progress lines in the [pieces] form, and writes the piece
    // in its working folder, which must be the download folder.
    StandIn("while [ $# -gt 0 ]; do [ \"$1\" = --load-info-json ] && answer=$2; shift; done\n"
            "stat -c %a \"$answer\" > '" + QFile::encodeName(kept) + ".mode'\n"
            "cp \"$answer\" '" + QFile::encodeName(kept) + ".json'\n"
            "echo '[pieces] 5 NA 10.5 1 2'\necho '[pieces] 10 10 NA NA NA'\n"
            "printf 0123456789 > piece.b.ts\n");
    // The answer carries a cookie header and two formats. The file given to yt-dlp must keep the
    // header but list only the chosen format.
    const QByteArray answer =
        R"({"id":"v","title":"t","http_headers":{"Cookie":"secret"},)"
        R"("formats":[{"format_id":"a","url":"http://x/a.m3u8"},{"format_id":"b","url":"http://x/b.m3u8"}]})";
    const PiecesDownload done = Download(answer, QStringLiteral("b"));
    ASSERT_EQ(done.kind, PiecesKind::Done) << done.reason.toStdString();
    // The extension is that of the file the program wrote, here .ts.
    EXPECT_EQ(done.path, QDir(folder.path()).filePath(QStringLiteral("piece.b.ts")));
    EXPECT_EQ(Left(), QStringList{QStringLiteral("piece.b.ts")});

    QFile mode(kept + QStringLiteral(".mode"));
    ASSERT_TRUE(mode.open(QIODevice::ReadOnly));
    // Mode 600: only the owner may read the file that holds the cookie.
    EXPECT_EQ(mode.readAll().trimmed(), "600");
    QFile given(kept + QStringLiteral(".json"));
    ASSERT_TRUE(given.open(QIODevice::ReadOnly));
    const QJsonObject video = QJsonDocument::fromJson(given.readAll()).object();
    EXPECT_EQ(video.value(QLatin1String("title")).toString(), "t");
    EXPECT_EQ(video.value(QLatin1String("http_headers")).toObject().value(QLatin1String("Cookie")).toString(),
              "secret");
    const QJsonArray formats = video.value(QLatin1String("formats")).toArray();
    ASSERT_EQ(formats.size(), 1);
    EXPECT_EQ(formats.first().toObject().value(QLatin1String("format_id")).toString(), "b");

    // One report per printed line. The first has 5 bytes and no exact total, so the 10.5 estimate
    // is used, read as 11; it is fragment 1 of 2. The second has an exact total, so its estimate
    // is 10.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].bytes, 5u);
    EXPECT_EQ(seen[0].estimate, 11u);
    EXPECT_EQ(seen[0].fragment, 1);
    EXPECT_EQ(seen[0].fragments, 2);
    EXPECT_EQ(seen[1].estimate, 10u);
}

TEST(PiecesProgressLine, ReadRobustly)
{
    const struct {
        const char* line;
        std::optional<std::array<quint64, 4>> read;  // bytes, estimate, fragment, fragments
    } cases[] = {
        {"[pieces] 1024 NA 60348.0 0 3", {{1024, 60348, 0, 3}}},
        {"[pieces] 59408 59408 NA NA NA", {{59408, 59408, 0, 0}}},
        {"[pieces] 100 NA 99.6 2 3", {{100, 100, 2, 3}}},
        {"[pieces] NA NA NA NA NA", {{0, 0, 0, 0}}},
        {"[pieces] -5 x inf nan 1e30", {{0, 0, 0, 0}}},
        {"[pieces]  7   NA  8  1  2 ", {{7, 8, 1, 2}}},
        {"[pieces] 1 2 3", std::nullopt},
        {"[download] 10.0% of 1.00MiB", std::nullopt},
        {"", std::nullopt},
    };
    // After the tag come bytes, exact total, estimated total, fragment and fragments, any of them
    // NA. The estimate is the exact total when given, else the estimated figure as a whole number:
    // 60348.0 reads 60348, and 99.6 with 100 bytes reads 100. NA, negative, non-numeric, infinite,
    // NaN and out-of-range fields read as 0 instead of rejecting the line, and extra spaces are
    // allowed. Fewer than five fields, another tag or an empty line give no value.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::optional<PiecesProgress> read = ReadPiecesProgress(QByteArray(c.line));
        ASSERT_EQ(read.has_value(), c.read.has_value());
        if (!read)
            continue;
        EXPECT_EQ(read->bytes, (*c.read)[0]);
        EXPECT_EQ(read->estimate, (*c.read)[1]);
        // Cast because the table keeps all four figures as quint64.
        EXPECT_EQ(static_cast<quint64>(read->fragment), (*c.read)[2]);
        EXPECT_EQ(static_cast<quint64>(read->fragments), (*c.read)[3]);
    }
}

}  // namespace
