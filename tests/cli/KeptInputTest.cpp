// tamble-get killed at any instant keeps what arrived: run again with the
// same address and folder, it asks only for the rest, and the converter
// gets the served bytes.

#include "support/ExtractorPages.h"
#include "support/FileContents.h"
#include "support/FlvFiles.h"
#include "support/KeptFiles.h"
#include "support/MediaFiles.h"
#include "support/MediaProbe.h"
#include "support/NginxServer.h"
#include "support/YouTubeAnswer.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <functional>
#include <map>
#include <random>
#include <thread>

namespace {

struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

// A clip of about 750 kB, three seconds behind the slow path: noise keeps
// the encoder from making it small.
QString MakeLongClip(const QString& path, const QStringList& codec)
{
    QStringList encode{"-vf", "noise=alls=40:allf=t+u"};
    encode << codec;
    return MakeMarkedClip(path, {4, 25, 2, codec.contains("aac") ? 2 : -1, encode});
}

const QStringList kPlainCodecs{"-c:v", "mpeg4", "-b:v", "1500k", "-c:a", "aac", "-f", "mp4"};

// How far each kept stream got, by role, as its record says.
using Recorded = std::map<QString, qint64>;

class KeptInputTest : public ::testing::Test {
protected:
    KeptInputTest()
    {
        QDir(home.path()).mkpath(QStringLiteral("config/tamble"));
        QDir(home.path()).mkpath(QStringLiteral("tmp"));
        WriteSettings({});
    }

    void WriteSettings(const QByteArray& extractor) const
    {
        WriteFixture(home.filePath(QStringLiteral("config/tamble/tamble.conf")),
                     "[subtitles]\nEnabled=no\n[extractor]\nKeepCurrent=no\n" + extractor);
    }

    QString Address(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(nginx.Port()).arg(path);
    }
    QString Served(const QString& path) const { return QDir(nginx.Root()).filePath(path); }

    void Start(QProcess& process, const QStringList& arguments) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_STATE_HOME"), home.filePath(QStringLiteral("state")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("TMPDIR"), home.filePath(QStringLiteral("tmp")));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(TAMBLE_GET_PATH), arguments);
        ASSERT_TRUE(process.waitForStarted());
    }

    Outcome Run(const QStringList& arguments) const
    {
        QProcess process;
        Start(process, arguments);
        EXPECT_TRUE(process.waitForFinished(120000));
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
    }

    QStringList KeptFiles() const { return KeptStreamFiles(StateFolder()); }

    QString JobsFolder() const { return home.filePath(QStringLiteral("state/tamble/jobs")); }

    QString StateFolder() const { return home.filePath(QStringLiteral("state/tamble")); }
    Recorded Records() const { return KeptRecordBytes(StateFolder()); }
    // Kills tamble-get once its records say at least target bytes arrived
    // and a little more time (seeded) has passed. False when it ended first.
    bool KillPast(QProcess& process, qint64 target, std::mt19937& random) const
    {
        while (KeptBytes(StateFolder()) < target) {
            if (process.waitForFinished(20))
                return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 150)(random)));
        ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
        process.waitForFinished(10000);
        return true;
    }

    // The first Range each path was asked for in requests that began in
    // [since, until): a killed run's answer may be logged after the next run
    // began, so this is read once every run has ended.
    std::map<QString, qint64> FirstRanges(const QDateTime& since, const QDateTime& until) const
    {
        static const QRegularExpression line(
            QStringLiteral(R"(^/(?:slow/)?([^ ?]+)\S* (\d+) "bytes=(\d+)-\S*" \d+ ([\d.]+) ([\d.]+)$)"));
        std::map<QString, qint64> first;
        for (const QString& request : nginx.Requests()) {
            const QRegularExpressionMatch match = line.match(request);
            if (!match.hasMatch())
                continue;
            const double began = match.captured(4).toDouble() - match.captured(5).toDouble();
            const double beganMs = began * 1000;
            if (beganMs >= static_cast<double>(since.toMSecsSinceEpoch()) &&
                beganMs < static_cast<double>(until.toMSecsSinceEpoch()) && !first.count(match.captured(1)))
                first[match.captured(1)] = match.captured(3).toLongLong();
        }
        return first;
    }

    // The slow link's clip, served; its address.
    QString ServeSlowLink()
    {
        if (!QFile::exists(Served("clip.mp4")))
            MakeLongClip(Served("clip.mp4"), kPlainCodecs);
        return Address(QStringLiteral("slow/clip.mp4"));
    }

    // Runs tamble-get on address and kills it once some bytes are recorded.
    void KillAfterSomeBytes(const QString& address)
    {
        QProcess process;
        Start(process, {QStringLiteral("-o"), output.path(), address});
        std::mt19937 random(7);
        ASSERT_TRUE(KillPast(process, 150000, random));
        ASSERT_GT(KeptBytes(StateFolder()), 0);
    }

    // The requests for path made since.
    QStringList RequestsFor(const QString& path, const QDateTime& since) const
    {
        QStringList lines;
        for (const QString& request : nginx.Requests()) {
            const QStringList fields = request.split(QLatin1Char(' '));
            if (fields.size() < 6 || !fields[0].section(QLatin1Char('?'), 0, 0).endsWith(path))
                continue;
            const double began = fields[fields.size() - 2].toDouble() - fields.last().toDouble();
            if (began * 1000 >= static_cast<double>(since.toMSecsSinceEpoch()))
                lines << request;
        }
        return lines;
    }

    QTemporaryDir home;
    QTemporaryDir output;
    QTemporaryDir reference;
    QTemporaryDir fixtures;
    NginxServer nginx;
};

enum class Input { Link, PagePlainFormat, PageInPieces, PageHls };

struct InterruptCase {
    const char* name;
    Input input;
    // The files served, by the name the server's log shows; a playlist's
    // segments are found when it is made.
    QStringList files;
    // How many times a run is killed.
    int instants;
};

void PrintTo(const InterruptCase& c, std::ostream* os)
{
    *os << c.name;
}

class KeptInterruptTest : public KeptInputTest, public ::testing::WithParamInterface<InterruptCase> {
protected:
    // Serves the input and returns the address that reaches it through the
    // slow path (slow) or at full speed.
    QString Serve(bool slow)
    {
        const QString prefix = slow ? QStringLiteral("slow/") : QString();
        switch (GetParam().input) {
        case Input::Link:
            if (!QFile::exists(Served("clip.mp4")))
                MakeLongClip(Served("clip.mp4"), kPlainCodecs);
            return Address(prefix + "clip.mp4");
        case Input::PagePlainFormat: {
            if (!QFile::exists(Served("clip.mp4")))
                MakeLongClip(Served("clip.mp4"), kPlainCodecs);
            const QString page = slow ? QStringLiteral("story.html") : QStringLiteral("story-fast.html");
            WriteFixture(Served(page), QByteArray::fromStdString(ExtractorPage(
                                           "video-src.html", {{"MEDIA", Address(prefix + "clip.mp4").toStdString()}})));
            return Address(page);
        }
        case Input::PageHls: {
            if (!QFile::exists(Served("hls/index.m3u8"))) {
                if (!QFile::exists(Served("clip.mp4")))
                    MakeLongClip(Served("clip.mp4"), kPlainCodecs);
                QDir(nginx.Root()).mkdir(QStringLiteral("hls"));
                // Segments of about half a second, each with the picture's
                // headers: yt-dlp continues a playlist from the segment
                // after the last it wrote.
                RunFfmpeg({"-i", Served("clip.mp4"), "-c", "copy", "-bsf:v", "dump_extra", "-f", "hls", "-hls_time", "0.4",
                           "-hls_playlist_type", "vod", "-hls_segment_filename", Served("hls/seg%d.ts"),
                           Served("hls/index.m3u8")});
            }
            const QString page = slow ? QStringLiteral("hls.html") : QStringLiteral("hls-fast.html");
            WriteFixture(Served(page), QByteArray::fromStdString(ExtractorPage(
                                           "video-src.html", {{"MEDIA", Address(prefix + "hls/index.m3u8").toStdString()}})));
            return Address(page);
        }
        case Input::PageInPieces: {
            if (!QFile::exists(Served("135.mp4"))) {
                MakeLongClip(Served("135.mp4"), {"-c:v", "libx264", "-preset", "ultrafast", "-b:v", "1500k", "-f", "mp4"});
                MakeMarkedClip(Served("140.m4a"), {4, 25, -1, 2, {"-c:a", "aac", "-b:a", "192k", "-f", "mp4"}});
            }
            std::map<std::string, ShapedSource> sources;
            for (const std::string id : {"135", "140"}) {
                const QString file = QString::fromStdString(id) + (id == "135" ? ".mp4" : ".m4a");
                sources[id] = {(Address(prefix + file) + "?expire=1999999999").toStdString(), 0, 128 * 1024};
            }
            const QString answer = WriteFixture(fixtures.filePath("answer.json"), YouTubeAnswer(sources));
            WriteSettings("Program=" + QFile::encodeName(WriteSelectingStandIn(fixtures.filePath("yt-dlp"), answer)) + "\n");
            // A page nothing else reads: it goes to yt-dlp.
            WriteFixture(Served("watch.html"), "<html><head><title>Shaped</title></head><body>a player</body></html>");
            return Address(QStringLiteral("watch.html"));
        }
        }
        return {};
    }

    // The served files by the name the server's log shows: a playlist's
    // segments in their order.
    QStringList ServedFiles() const
    {
        if (GetParam().input != Input::PageHls)
            return GetParam().files;
        QStringList segments;
        for (int i = 0; QFile::exists(Served(QStringLiteral("hls/seg%1.ts").arg(i))); ++i)
            segments << QStringLiteral("hls/seg%1.ts").arg(i);
        return segments;
    }

    qint64 ServedBytes() const
    {
        qint64 bytes = 0;
        for (const QString& file : ServedFiles())
            bytes += QFileInfo(Served(file)).size();
        return bytes;
    }

    // What the kept files must hold: each served file, or a playlist's
    // segments joined as yt-dlp joins them.
    QList<QByteArray> ServedContents() const
    {
        QList<QByteArray> contents;
        for (const QString& file : ServedFiles())
            contents << ReadAll(Served(file));
        if (GetParam().input == Input::PageHls)
            return {contents.join()};
        return contents;
    }

    // The segments asked for in requests that began in [since, until), in
    // order, each with whether it was served to its end.
    std::vector<std::pair<int, bool>> SegmentsAsked(const QDateTime& since, const QDateTime& until) const
    {
        static const QRegularExpression line(
            QStringLiteral(R"(^/(?:slow/)?hls/seg(\d+)\.ts (\d+) "(?:bytes=(\d+)-)?[^"]*" (\d+) ([\d.]+) ([\d.]+)$)"));
        std::vector<std::pair<int, bool>> asked;
        for (const QString& request : nginx.Requests()) {
            const QRegularExpressionMatch match = line.match(request);
            if (!match.hasMatch())
                continue;
            const double beganMs = (match.captured(5).toDouble() - match.captured(6).toDouble()) * 1000;
            if (beganMs < static_cast<double>(since.toMSecsSinceEpoch()) ||
                beganMs >= static_cast<double>(until.toMSecsSinceEpoch()))
                continue;
            const int index = match.captured(1).toInt();
            const qint64 size = QFileInfo(Served(QStringLiteral("hls/seg%1.ts").arg(index))).size();
            // Whole, or the rest of one that an earlier run began.
            const qint64 from = match.captured(3).toLongLong();
            const bool served = match.captured(2) == QLatin1String(from > 0 ? "206" : "200");
            asked.emplace_back(index, served && from + match.captured(4).toLongLong() == size);
        }
        return asked;
    }
};

TEST_P(KeptInterruptTest, KilledAnywhereGoesOnFromWhatWasKept)
{
    ASSERT_TRUE(nginx.Running()) << nginx.ErrorLog().toStdString();
    const Outcome first = Run({QStringLiteral("-o"), reference.path(), Serve(false)});
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    const QStringList names = QDir(reference.path()).entryList(QDir::Files);
    ASSERT_EQ(names.size(), 1);

    const QString address = Serve(true);
    const qint64 size = ServedBytes();
    // Instants across the stream, the same on every run of the test.
    std::mt19937 random(20261214);
    std::vector<qint64> targets;
    for (int i = 0; i < GetParam().instants; ++i)
        targets.push_back(std::uniform_int_distribution<qint64>(size / 50, size * 19 / 20)(random));
    std::sort(targets.begin(), targets.end());

    struct KilledRun {
        QDateTime started;
        Recorded before;
        qint64 kept;
        // Killed only once bytes past the kept ones arrived, so it asked for them.
        bool fetched;
    };
    std::vector<KilledRun> runs;
    for (const qint64 target : targets) {
        const Recorded before = Records();
        qint64 kept = 0;
        for (const auto& [role, bytes] : before)
            kept += bytes;
        const QDateTime started = QDateTime::currentDateTimeUtc();
        QProcess process;
        Start(process, {QStringLiteral("-o"), output.path(), address});
        // A target an earlier run already passed kills this one early, at
        // whatever it is doing then: starting, asking yt-dlp, or asking.
        if (!KillPast(process, target, random))
            break;
        runs.push_back({started, before, kept, target > kept});
    }
    EXPECT_GE(static_cast<int>(runs.size()), GetParam().instants * 3 / 4);
    EXPECT_TRUE(QDir(output.path()).entryList(QDir::Files).isEmpty());

    // Killed once the download is whole and the conversion has begun: the
    // kept files are the served ones, byte for byte.
    {
        QProcess process;
        Start(process, {QStringLiteral("-o"), output.path(), address});
        QString out;
        while (!out.contains(QLatin1String("Saving to")) && process.waitForReadyRead(20000))
            out += QString::fromUtf8(process.readAllStandardOutput());
        ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
        process.waitForFinished(10000);
        const QString err = QString::fromUtf8(process.readAllStandardError());
        EXPECT_TRUE(err.contains(QStringLiteral("Continuing from "))) << err.toStdString();
        const QStringList kept = KeptFiles();
        const QList<QByteArray> served = ServedContents();
        ASSERT_EQ(kept.size(), served.size()) << kept.join(", ").toStdString();
        for (qsizetype i = 0; i < served.size(); ++i) {
            EXPECT_TRUE(std::any_of(kept.cbegin(), kept.cend(), [&](const QString& path) { return ReadAll(path) == served[i]; }))
                << "served file " << i + 1 << " is not among the kept files";
        }
    }

    const Outcome last = Run({QStringLiteral("-o"), output.path(), address});
    ASSERT_EQ(last.exitCode, 0) << last.err.toStdString();
    EXPECT_EQ(QDir(output.path()).entryList(QDir::Files), names);
    const ProbeInfo avi = ProbeFile(output.filePath(names[0]));
    const ProbeInfo whole = ProbeFile(reference.filePath(names[0]));
    ASSERT_NE(avi.Find("video"), nullptr) << avi.error.toStdString();
    EXPECT_EQ(avi.Find("video")->frames, whole.Find("video")->frames);
    // Nothing stays kept once the AVI is written.
    EXPECT_TRUE(QDir(JobsFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());

    // Each killed run asked for the rest of what the run before it recorded.
    int resumed = 0;
    // A playlist's segments served whole so far.
    int segmentsDone = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const KilledRun& run = runs[i];
        const QDateTime until = i + 1 < runs.size() ? runs[i + 1].started : QDateTime::currentDateTimeUtc();
        bool askedForTheRest = false;
        if (GetParam().input == Input::PageHls) {
            // yt-dlp goes on after the last segment it wrote: the last one
            // served whole may not have reached it before the kill.
            const auto asked = SegmentsAsked(run.started, until);
            if (!asked.empty()) {
                EXPECT_GE(asked.front().first, std::max(0, segmentsDone - 1)) << "killed run " << i + 1;
                EXPECT_LE(asked.front().first, segmentsDone) << "killed run " << i + 1;
                askedForTheRest = true;
                resumed += asked.front().first > 0;
            }
            for (const auto& [index, whole] : asked) {
                if (whole)
                    segmentsDone = std::max(segmentsDone, index + 1);
            }
        }
        // A playlist's segments are asked for with ranges of their own when
        // yt-dlp continues one: only its streams' first ranges are the record's.
        const auto ranges = GetParam().input == Input::PageHls ? std::map<QString, qint64>{}
                                                               : FirstRanges(run.started, until);
        for (const auto& [file, first] : ranges) {
            const QString role = file.endsWith(".m4a") ? QStringLiteral("sound")
                                 : GetParam().input == Input::PageInPieces ? QStringLiteral("picture")
                                                                            : QStringLiteral("stream");
            const qint64 expected = run.before.count(role) ? run.before.at(role) : 0;
            EXPECT_EQ(first, expected) << file.toStdString() << " in killed run " << i + 1;
            askedForTheRest = askedForTheRest || (first > 0 && first == expected);
        }
        if (run.fetched && run.kept > 0) {
            EXPECT_TRUE(askedForTheRest) << "killed run " << i + 1 << " fetched without resuming";
            // A playlist's runs count where they began past its first segment.
            resumed += GetParam().input != Input::PageHls;
        }
    }
    EXPECT_GE(resumed, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, KeptInterruptTest,
    ::testing::Values(InterruptCase{"Link", Input::Link, {"clip.mp4"}, 20},
                      InterruptCase{"PagePlainFormat", Input::PagePlainFormat, {"clip.mp4"}, 20},
                      InterruptCase{"PageInPieces", Input::PageInPieces, {"135.mp4", "140.m4a"}, 20},
                      InterruptCase{"PageHls", Input::PageHls, {}, 20}),
    [](const auto& info) { return std::string(info.param.name); });

// --- what a later run does with what was kept ---------------------------------

// A second program on the video that one is fetching is turned away, and
// leaves the kept bytes alone.
TEST_F(KeptInputTest, SecondProgramOnTheSameVideoIsBusy)
{
    ASSERT_TRUE(nginx.Running());
    const QString address = ServeSlowLink();
    QProcess first;
    Start(first, {QStringLiteral("-o"), output.path(), address});
    for (int i = 0; i < 2000 && KeptBytes(StateFolder()) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GT(KeptBytes(StateFolder()), 0);

    const Outcome second = Run({QStringLiteral("-o"), output.path(), address});
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_TRUE(second.err.contains(QStringLiteral("another Tamble program is fetching this video now")))
        << second.err.toStdString();
    // Another folder is another job.
    QTemporaryDir elsewhere;
    EXPECT_EQ(Run({QStringLiteral("-o"), elsewhere.path(), Address(QStringLiteral("clip.mp4"))}).exitCode, 0);

    EXPECT_TRUE(first.waitForFinished(60000));
    EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
    EXPECT_EQ(QDir(output.path()).entryList(QDir::Files), QStringList{QStringLiteral("clip.avi")});
}

// A page's format kept under its id: the next run asks yt-dlp again, which
// gives the format at a new address (the old one is gone), and the rest is
// asked for there.
TEST_F(KeptInputTest, ExpiredFormatAddressIsAskedForAgain)
{
    ASSERT_TRUE(nginx.Running());
    QDir(nginx.Root()).mkpath(QStringLiteral("v1"));
    MakeLongClip(Served("v1/135.mp4"), {"-c:v", "libx264", "-preset", "ultrafast", "-b:v", "1500k", "-f", "mp4"});
    MakeMarkedClip(Served("v1/140.m4a"), {4, 25, -1, 2, {"-c:a", "aac", "-b:a", "192k", "-f", "mp4"}});
    const auto answer = [this](const QString& folder) {
        std::map<std::string, ShapedSource> sources;
        for (const std::string id : {"135", "140"}) {
            const QString file = QString::fromStdString(id) + (id == "135" ? ".mp4" : ".m4a");
            sources[id] = {(Address("slow/" + folder + "/" + file) + "?expire=1999999999").toStdString(), 0, 128 * 1024};
        }
        WriteFixture(fixtures.filePath("answer.json"), YouTubeAnswer(sources));
    };
    answer(QStringLiteral("v1"));
    WriteSettings("Program=" +
                  QFile::encodeName(WriteSelectingStandIn(fixtures.filePath("yt-dlp"), fixtures.filePath("answer.json"))) +
                  "\n");
    WriteFixture(Served("watch.html"), "<html><head><title>Shaped</title></head><body>a player</body></html>");
    const QString page = Address(QStringLiteral("watch.html"));
    KillAfterSomeBytes(page);
    const Recorded kept = Records();

    ASSERT_TRUE(QDir(nginx.Root()).rename(QStringLiteral("v1"), QStringLiteral("v2")));
    answer(QStringLiteral("v2"));
    const QDateTime started = QDateTime::currentDateTimeUtc();
    const Outcome next = Run({QStringLiteral("-o"), output.path(), page});
    ASSERT_EQ(next.exitCode, 0) << next.err.toStdString();
    EXPECT_TRUE(next.err.contains(QStringLiteral("Continuing from "))) << next.err.toStdString();
    for (const auto& [role, file] : std::map<QString, QString>{{"picture", "135.mp4"}, {"sound", "140.m4a"}}) {
        EXPECT_TRUE(RequestsFor("v1/" + file, started).isEmpty()) << file.toStdString();
        // A file kept whole is not asked for at all.
        const qint64 from = kept.count(role) ? kept.at(role) : 0;
        if (from >= QFileInfo(Served("v2/" + file)).size())
            continue;
        const QStringList asked = RequestsFor("v2/" + file, started);
        ASSERT_FALSE(asked.isEmpty()) << file.toStdString();
        EXPECT_TRUE(asked.front().contains(QStringLiteral("\"bytes=%1-").arg(from))) << asked.front().toStdString();
    }
    ASSERT_LT(kept.at("picture"), QFileInfo(Served("v2/135.mp4")).size());
    const ProbeInfo avi = ProbeFile(output.filePath(QStringLiteral("Shaped.avi")));
    ASSERT_NE(avi.Find("video"), nullptr) << avi.error.toStdString();
    EXPECT_NE(avi.Find("audio"), nullptr);
}

struct LaterRunCase {
    const char* name;
    // What happens between the kill and the next run.
    std::function<void(KeptInputTest&)> between;
    QStringList arguments;
    // Part of stderr; empty: nothing said.
    QString note;
    // Whether the next run asks for the rest, not the whole file.
    bool asksForTheRest;
};

void PrintTo(const LaterRunCase& c, std::ostream* os)
{
    *os << c.name;
}

class KeptLaterRunTest : public KeptInputTest, public ::testing::WithParamInterface<LaterRunCase> {
public:
    // Rewrites every kept record.
    void EditRecords(const std::function<void(QByteArray&)>& edit)
    {
        QDirIterator records(JobsFolder(), {QStringLiteral("record.json")}, QDir::Files, QDirIterator::Subdirectories);
        while (records.hasNext()) {
            const QString path = records.next();
            QByteArray bytes = ReadAll(path);
            edit(bytes);
            WriteFixture(path, bytes);
        }
    }

    void ReplaceTheClip()
    {
        QFile::remove(Served("clip.mp4"));
        MakeMarkedClip(Served("clip.mp4"), {3, 25, 1, 1, QStringList{"-vf", "noise=alls=30:allf=t"} + kPlainCodecs});
    }
};

TEST_P(KeptLaterRunTest, TakesUpOrDropsWhatWasKept)
{
    ASSERT_TRUE(nginx.Running());
    const QString address = ServeSlowLink();
    KillAfterSomeBytes(address);
    GetParam().between(*this);

    const QDateTime started = QDateTime::currentDateTimeUtc();
    const Outcome next = Run(QStringList{QStringLiteral("-o"), output.path()} + GetParam().arguments + QStringList{address});
    ASSERT_EQ(next.exitCode, 0) << next.err.toStdString();
    if (!GetParam().note.isEmpty())
        EXPECT_TRUE(next.err.contains(GetParam().note)) << next.err.toStdString();
    EXPECT_EQ(next.err.contains(QStringLiteral("Continuing from ")), GetParam().asksForTheRest) << next.err.toStdString();
    const QStringList asked = RequestsFor(QStringLiteral("clip.mp4"), started);
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_EQ(asked.front().contains(QStringLiteral("\"bytes=")), GetParam().asksForTheRest) << asked.join("\n").toStdString();
    // The AVI is the served clip's, whole.
    const ProbeInfo avi = ProbeFile(output.filePath(QStringLiteral("clip.avi")));
    ASSERT_NE(avi.Find("video"), nullptr) << avi.error.toStdString();
    EXPECT_EQ(avi.Find("video")->frames, ProbeFile(Served("clip.mp4")).Find("video")->frames);
    EXPECT_TRUE(QDir(JobsFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeptLaterRunTest,
    ::testing::Values(
        LaterRunCase{"AsItWas", [](KeptInputTest&) {}, {}, {}, true},
        LaterRunCase{"Fresh", [](KeptInputTest&) {}, {QStringLiteral("--fresh")}, {}, false},
        LaterRunCase{"ChangedOnTheServer", [](KeptInputTest& t) { static_cast<KeptLaterRunTest&>(t).ReplaceTheClip(); },
                     {}, {}, true},
        LaterRunCase{"RecordCutShort",
                     [](KeptInputTest& t) {
                         static_cast<KeptLaterRunTest&>(t).EditRecords([](QByteArray& bytes) { bytes.chop(bytes.size() / 2); });
                     },
                     {}, QStringLiteral("Dropped a kept video whose record could not be read"), false},
        LaterRunCase{"RecordGarbled",
                     [](KeptInputTest& t) {
                         static_cast<KeptLaterRunTest&>(t).EditRecords([](QByteArray& bytes) {
                             bytes.replace("\"file\": \"stream\"", "\"file\": \"../../../queue.json\"");
                         });
                     },
                     {}, QStringLiteral("Dropped a kept video whose record could not be read"), false},
        LaterRunCase{"KeptLongerThan30Days",
                     [](KeptInputTest& t) {
                         static_cast<KeptLaterRunTest&>(t).EditRecords([](QByteArray& bytes) {
                             const QString old = QDateTime::currentDateTimeUtc().addDays(-31).toString(Qt::ISODate);
                             bytes = QJsonDocument([&] {
                                         QJsonObject record = QJsonDocument::fromJson(bytes).object();
                                         record["time"] = old;
                                         return record;
                                     }())
                                         .toJson();
                         });
                     },
                     {}, QStringLiteral("older than 30 days"), false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
