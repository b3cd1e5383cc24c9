// tamble-get killed at any instant keeps what arrived: run again with the
// same address and folder, it asks only for the rest, and the converter
// gets the served bytes.

#include "support/ExtractorPages.h"
#include "support/MediaFiles.h"
#include "support/MediaProbe.h"
#include "support/NginxServer.h"
#include "support/YouTubeAnswer.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <map>
#include <random>
#include <thread>

namespace {

struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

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

    // The stream files kept so far, records and locks aside.
    QStringList KeptFiles() const
    {
        QStringList files;
        QDirIterator it(JobsFolder(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!path.endsWith(QLatin1String("/record.json")) && !path.endsWith(QLatin1String("/lock")))
                files << path;
        }
        return files;
    }

    QString JobsFolder() const { return home.filePath(QStringLiteral("state/tamble/jobs")); }

    // Every kept job's record, merged: role -> bytes.
    Recorded Records() const
    {
        Recorded recorded;
        QDirIterator records(JobsFolder(), {QStringLiteral("record.json")}, QDir::Files, QDirIterator::Subdirectories);
        while (records.hasNext()) {
            QFile file(records.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            for (const QJsonValue& stream : QJsonDocument::fromJson(file.readAll()).object().value("streams").toArray())
                recorded[stream["role"].toString()] = stream["bytes"].toString().toLongLong();
        }
        return recorded;
    }

    static qint64 Sum(const Recorded& recorded)
    {
        qint64 sum = 0;
        for (const auto& [role, bytes] : recorded)
            sum += bytes;
        return sum;
    }

    // Kills tamble-get once its records say at least target bytes arrived
    // and a little more time (seeded) has passed. False when it ended first.
    bool KillPast(QProcess& process, qint64 target, std::mt19937& random) const
    {
        while (Sum(Records()) < target) {
            if (process.waitForFinished(20))
                return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 150)(random)));
        ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
        process.waitForFinished(10000);
        return true;
    }

    // The first Range each path was asked for in requests that began at
    // since or later (a killed run's last answer may be logged after it).
    std::map<QString, qint64> FirstRanges(const QDateTime& since) const
    {
        static const QRegularExpression line(
            QStringLiteral(R"(^/(?:slow/)?([^ ?]+)\S* (\d+) "bytes=(\d+)-\S*" \d+ ([\d.]+) ([\d.]+)$)"));
        std::map<QString, qint64> first;
        for (const QString& request : nginx.Requests()) {
            const QRegularExpressionMatch match = line.match(request);
            if (!match.hasMatch())
                continue;
            const double began = match.captured(4).toDouble() - match.captured(5).toDouble();
            if (began * 1000 >= static_cast<double>(since.toMSecsSinceEpoch()) && !first.count(match.captured(1)))
                first[match.captured(1)] = match.captured(3).toLongLong();
        }
        return first;
    }

    QTemporaryDir home;
    QTemporaryDir output;
    QTemporaryDir reference;
    QTemporaryDir fixtures;
    NginxServer nginx;
};

QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A clip of about 1.5 MB, six seconds behind the slow path: noise keeps
// the encoder from making it small.
QString MakeLongClip(const QString& path, const QStringList& codec)
{
    QStringList encode{"-vf", "noise=alls=40:allf=t+u"};
    encode << codec;
    return MakeMarkedClip(path, {8, 25, 4, codec.contains("aac") ? 4 : -1, encode});
}

const QStringList kPlainCodecs{"-c:v", "mpeg4", "-b:v", "1500k", "-c:a", "aac", "-f", "mp4"};

enum class Input { Link, PagePlainFormat, PageInPieces };

struct InterruptCase {
    const char* name;
    Input input;
    // The files served, by the name the server's log shows.
    QStringList files;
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
        case Input::PageInPieces: {
            if (!QFile::exists(Served("135.mp4"))) {
                MakeLongClip(Served("135.mp4"), {"-c:v", "libx264", "-preset", "ultrafast", "-b:v", "1500k", "-f", "mp4"});
                MakeMarkedClip(Served("140.m4a"), {8, 25, -1, 4, {"-c:a", "aac", "-b:a", "192k", "-f", "mp4"}});
            }
            std::map<std::string, ShapedSource> sources;
            for (const std::string id : {"135", "140"}) {
                const QString file = QString::fromStdString(id) + (id == "135" ? ".mp4" : ".m4a");
                sources[id] = {(Address(prefix + file) + "?expire=1999999999").toStdString(), 0, 256 * 1024};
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

    qint64 ServedBytes() const
    {
        qint64 bytes = 0;
        for (const QString& file : GetParam().files)
            bytes += QFileInfo(Served(file)).size();
        return bytes;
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
    // Twenty instants across the stream, the same on every run of the test.
    std::mt19937 random(20261214);
    std::vector<qint64> targets;
    for (int i = 0; i < 20; ++i)
        targets.push_back(std::uniform_int_distribution<qint64>(size / 50, size * 19 / 20)(random));
    std::sort(targets.begin(), targets.end());

    int killed = 0;
    int resumed = 0;
    for (const qint64 target : targets) {
        const Recorded before = Records();
        const QDateTime started = QDateTime::currentDateTimeUtc();
        QProcess process;
        Start(process, {QStringLiteral("-o"), output.path(), address});
        if (!KillPast(process, target, random))
            break;
        ++killed;
        // Each run asked for the rest of what the last one recorded.
        for (const auto& [file, first] : FirstRanges(started)) {
            resumed += first > 0;
            const QString role = file.endsWith(".m4a") ? QStringLiteral("sound")
                                 : GetParam().input == Input::PageInPieces ? QStringLiteral("picture")
                                                                            : QStringLiteral("stream");
            EXPECT_EQ(first, before.count(role) ? before.at(role) : 0)
                << file.toStdString() << " after kill " << killed;
        }
    }
    EXPECT_GE(killed, 15);
    EXPECT_GE(resumed, 5);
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
        ASSERT_EQ(kept.size(), GetParam().files.size()) << kept.join(", ").toStdString();
        for (const QString& file : GetParam().files) {
            const QByteArray served = Contents(Served(file));
            EXPECT_TRUE(std::any_of(kept.cbegin(), kept.cend(), [&](const QString& path) { return Contents(path) == served; }))
                << file.toStdString() << " is not among the kept files";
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
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, KeptInterruptTest,
    ::testing::Values(InterruptCase{"Link", Input::Link, {"clip.mp4"}},
                      InterruptCase{"PagePlainFormat", Input::PagePlainFormat, {"clip.mp4"}},
                      InterruptCase{"PageInPieces", Input::PageInPieces, {"135.mp4", "140.m4a"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
