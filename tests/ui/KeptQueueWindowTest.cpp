// The window program killed in the middle of a queue: started again, it
// takes up the queue where it was, the interrupted video first from its
// kept bytes, and writes every AVI.
#include "DialogTest.h"

#include "keep/KeptQueue.h"
#include "support/KeptFiles.h"
#include "support/MediaFiles.h"
#include "support/NginxServer.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <csignal>
#include <cstdlib>

namespace {

class KeptQueueWindowTest : public DialogTest {
protected:
    // Bytes recorded for the kept streams so far.
    static qint64 RecordedBytes() { return KeptBytes(DefaultStateFolder()); }

    NginxServer nginx;
    QTemporaryDir home;
};

TEST_F(KeptQueueWindowTest, KilledMidQueueContinuesAtTheNextStart)
{
    ASSERT_TRUE(nginx.Running());
    // A slow link first, two files on this computer behind it.
    MakeMarkedClip(QDir(nginx.Root()).filePath("slow.mp4"),
                   {4, 25, 2, 2, {"-vf", "noise=alls=40:allf=t+u", "-c:v", "mpeg4", "-b:v", "1500k", "-c:a", "aac"}});
    const QString link = QStringLiteral("http://127.0.0.1:%1/slow/slow.mp4").arg(nginx.Port());
    const QStringList addresses{link, MakeClip(fixtures.filePath("two.mp4")), MakeClip(fixtures.filePath("three.mkv"))};

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        env.remove(QString::fromLatin1(name));
    env.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
    env.insert(QStringLiteral("HOME"), home.path());
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(TAMBLE_PATH), addresses);
    ASSERT_TRUE(program.waitForStarted());
    ASSERT_TRUE(QTest::qWaitFor([] { return RecordedBytes() > 100000; }, 30000)) << "the download never got going";
    ::kill(static_cast<pid_t>(program.processId()), SIGKILL);
    ASSERT_TRUE(program.waitForFinished(10000));
    const QString documents = QDir(home.path()).filePath(QStringLiteral("Documents"));
    ASSERT_EQ(LoadQueue(DefaultStateFolder(), QDateTime::currentDateTimeUtc()).videos.size(), 3);
    EXPECT_TRUE(QDir(documents).entryList(QDir::Files).isEmpty());

    const qint64 kept = RecordedBytes();
    // Straight to nginx, past the fixture's proxy (which puts it back).
    ::setenv("no_proxy", "127.0.0.1", 1);
    ShowDialog();
    ASSERT_TRUE(QTest::qWaitFor([this] { return Queue().Running(); }, 5000));
    EXPECT_TRUE(Entry().startsWith(QStringLiteral("Continuing 3 videos\n"))) << Entry().toStdString();
    ASSERT_TRUE(WaitForJobEnd());
    EXPECT_TRUE(Entry().contains(QStringLiteral("Continuing from "))) << Entry().toStdString();
    EXPECT_EQ(QDir(documents).entryList(QDir::Files), (QStringList{"slow.avi", "three.avi", "two.avi"})) << Entry().toStdString();
    // The slow link was asked for the rest of what was kept, not again from nothing.
    bool rest = false;
    for (const QString& request : nginx.Requests())
        rest = rest || request.contains(QStringLiteral("\"bytes=%1-").arg(kept));
    EXPECT_TRUE(rest) << nginx.Requests().join("\n").toStdString();
    // Nothing waits any more.
    EXPECT_TRUE(LoadQueue(DefaultStateFolder(), QDateTime::currentDateTimeUtc()).videos.isEmpty());
    EXPECT_TRUE(StreamFiles().isEmpty());
}

}  // namespace
