// The window program run as a user runs it, ended by a signal in the middle
// of a download: it ends at once the way Escape ends it, keeping the stream
// and the queue for the next start and storing the output folder.
#include "support/KeptFiles.h"
#include "support/ProgramEnvironment.h"
#include "support/SitePages.h"
#include "support/SiteServer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// Parameterised by a signal number; each run gets its own home folder and site server, so nothing
// carries over between the three signals.
class StopSignalTest : public ::testing::TestWithParam<int> {
protected:
    StopSignalTest()
    {
        QDir(home.path()).mkpath(QStringLiteral("config"));
        QDir(home.path()).mkpath(QStringLiteral("tmp"));
        // The stream trickles, so the download is still running when the signal arrives.
        server.Serve(kYouTubeClipWatch, YouTubePage("My clip", "abcdefgh123", "tok", "key"));
        server.ServeTrickle(kYouTubeClipStream);
    }

    void Start(QProcess& process) const
    {
        // Points the program at the server's proxy, the test's home and its own temp folder, which
        // must be empty once the program ends.
        QProcessEnvironment env = ProgramEnvironment(server.ProxyUrl(), home.path(), TempFolder());
        // Offscreen platform: the window program runs with no display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The watch address is the only argument, so the program begins that download on its own.
        process.start(QStringLiteral(TAMBLE_PATH), {QString::fromLatin1(kYouTubeClipWatch)});
        ASSERT_TRUE(process.waitForStarted());
    }

    QString TempFolder() const { return home.filePath(QStringLiteral("tmp")); }
    // The stream files kept for the next start.
    QStringList KeptStreams() const { return KeptStreamFiles(home.filePath(QStringLiteral("state/tamble"))); }
    QString Documents() const { return home.filePath(QStringLiteral("Documents")); }
    static QStringList Files(const QString& dir) { return QDir(dir).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir home;
    SiteServer server;
};

TEST_P(StopSignalTest, MidDownloadKeepsTheStreamAndStoresTheFolder)
{
    QProcess process;
    Start(process);
    // One kept stream file is the sign that the download has started writing.
    ASSERT_TRUE(QTest::qWaitFor([this] { return KeptStreams().size() == 1; }, 30000))
        << "the download never got going";

    // Timed from the signal to the exit, which must take under two seconds.
    QElapsedTimer clock;
    clock.start();
    ::kill(static_cast<pid_t>(process.processId()), GetParam());
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_LT(clock.elapsed(), 2000);
    // A normal exit with code 0 shows the program handled the signal instead of being killed by
    // it.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);

    EXPECT_EQ(Files(TempFolder()), QStringList{});
    EXPECT_EQ(KeptStreams().size(), 1);
    EXPECT_TRUE(QFile::exists(home.filePath(QStringLiteral("state/tamble/queue.json"))));
    // No files in Documents means no AVI was written there, though it is the folder stored below.
    EXPECT_EQ(Files(Documents()), QStringList{});
    const QSettings stored(home.filePath(QStringLiteral("config/tamble/tamble.conf")), QSettings::IniFormat);
    EXPECT_EQ(stored.value(QStringLiteral("settings/Path")).toString(), Documents());
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalTest, ::testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const auto& info) {
                             // Names each instance; the default branch can only be SIGINT, the
                             // third value listed.
                             switch (info.param) {
                             case SIGTERM: return std::string("Terminate");
                             case SIGHUP: return std::string("HangUp");
                             default: return std::string("Interrupt");
                             }
                         });

}  // namespace
