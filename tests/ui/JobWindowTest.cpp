// The window driving real jobs against the loopback site server: a whole
// download from typing to the AVI on disk, the search, the news around a
// job, and closing the window in the middle of a job.
#include "keep/KeptQueue.h"
#include "support/FlvFiles.h"
#include "support/MediaFiles.h"
#include "support/SitePages.h"
#include "ui/DialogTest.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QRegularExpression>
#include <QUrl>

#include <chrono>
#include <thread>

namespace {

class JobWindowTest : public DialogTest {
protected:
    static void SetUpTestSuite()
    {
        s_fixtures = std::make_unique<QTemporaryDir>();
        s_shortFlv = MakeFlv(s_fixtures->filePath("short.flv"), FlvParams{});
    }

    // Long enough that its conversion is still running when the window closes.
    static QString LongFlv()
    {
        if (s_longFlv.isEmpty()) {
            FlvParams longer;
            longer.seconds = 30;
            longer.width = 640;
            longer.height = 360;
            s_longFlv = MakeFlv(s_fixtures->filePath("long.flv"), longer);
        }
        return s_longFlv;
    }
    static void TearDownTestSuite() { s_fixtures.reset(); }

    // The user's own clip, in a folder of its own.
    static QString LocalClip()
    {
        if (s_localClip.isEmpty()) {
            QDir(s_fixtures->path()).mkdir("Phone videos");
            s_localClip = MakeClip(s_fixtures->filePath("Phone videos/Beach day #2.mkv"));
        }
        return s_localClip;
    }
    static QString LongLocalClip()
    {
        if (s_longLocalClip.isEmpty())
            s_longLocalClip = MakeClip(s_fixtures->filePath("long.mp4"), ClipParams{640, 360, 20, 25});
        return s_longLocalClip;
    }

    // The log of a file converted where it is: nothing downloaded.
    QString LocalEntry(const QString& avi) const
    {
        return "Started...\nGetting info... Done\nSaving to '" + output.filePath(avi) + "'... 100% Done\n";
    }

    JobWindowTest()
    {
        server.Serve(kYouTubeClipWatch, YouTubePage("My clip", "abcdefgh123", "tok", "key"));
        server.ServeFile(kYouTubeClipStream, s_shortFlv);
    }

    // Types the address into the box and presses the download button, as a person does.
    void TypeAndDownload(const QString& address)
    {
        QTest::mouseClick(&LinkBox(*dlg), Qt::LeftButton);
        QTest::keyClicks(&LinkBox(*dlg), address);
        QTest::mouseClick(&DownloadButton(*dlg), Qt::LeftButton);
    }

    // Escape, the Close button, or the window manager's close (Alt+F4), by turns.
    void CloseWindow(int round)
    {
        switch (round % 3) {
        case 0: QTest::keyClick(dlg.get(), Qt::Key_Escape); break;
        case 1: QTest::mouseClick(&CloseButton(*dlg), Qt::LeftButton); break;
        default: dlg->close(); break;
        }
    }

    // Closed while its job runs, the window goes at once and the job
    // leaves no AVI: what it downloaded (kept streams) and the job itself
    // wait for the next start. Forgotten then, so the next round starts
    // from nothing.
    void CloseMidJobAndExpectItKept(int round, int keptStreams)
    {
        CloseWindow(round);
        EXPECT_FALSE(dlg->isVisible()) << round;
        EXPECT_EQ(Job().Stage(), JobStage::Idle) << round;
        EXPECT_TRUE(TempFiles().isEmpty()) << round;
        EXPECT_EQ(StreamFiles().size(), keptStreams) << round;
        EXPECT_TRUE(OutputFiles().isEmpty()) << round;
        EXPECT_EQ(LoadQueue(DefaultStateFolder(), QDateTime::currentDateTimeUtc()).videos.size(), 1) << round;
        QCoreApplication::processEvents();
        QDir(DefaultStateFolder()).removeRecursively();
    }

    void GiveNews()
    {
        News().TakeAnswer(R"(jsInfo = {"l00": "THello\n", "l01": "Lhttp://news.tamble.example/\n"})");
    }

    static inline std::unique_ptr<QTemporaryDir> s_fixtures;
    static inline QString s_shortFlv;
    static inline QString s_longFlv;
    static inline QString s_localClip;
    static inline QString s_longLocalClip;
};

TEST_F(JobWindowTest, TypedAddressBecomesAnAviFile)
{
    ShowDialog();
    TypeAndDownload(QString::fromLatin1(kYouTubeClipWatch));
    // At once, before any word from the job; the button stays for the next address.
    EXPECT_TRUE(DownloadButton(*dlg).isEnabled());
    EXPECT_EQ(LinkBox(*dlg).text(), QString::fromLatin1(kYouTubeClipWatch));
    EXPECT_EQ(Entry(), "Started...\n");

    ASSERT_TRUE(WaitForJobEnd());
    const QString avi = output.filePath("My clip.avi");
    const QRegularExpression entry(
        QStringLiteral("^Started\\.\\.\\.\nGetting info\\.\\.\\. Done\n"
                       "Downloading\\.\\.\\. \\d+\\.\\dM Done\n"
                       "Saving to '%1'\\.\\.\\. 100% Done\n$")
            .arg(QRegularExpression::escape(avi)));
    EXPECT_TRUE(entry.match(Entry()).hasMatch()) << Entry().toStdString();
    EXPECT_EQ(OutputFiles(), QStringList{"My clip.avi"});
    EXPECT_TRUE(StreamFiles().isEmpty());
    QFile file(avi);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray head = file.read(12);
    EXPECT_TRUE(head.startsWith("RIFF") && head.endsWith("AVI ")) << head.toHex().toStdString();
}

TEST_F(JobWindowTest, TypedPathBecomesAnAviFile)
{
    const FileState before = StateOf(LocalClip());
    for (const QString& typed : {LocalClip(), QString::fromUtf8(QUrl::fromLocalFile(LocalClip()).toEncoded())}) {
        OpenDialog();
        ShowDialog();
        TypeAndDownload(typed);
        ASSERT_TRUE(WaitForJobEnd());
        EXPECT_EQ(Entry(), LocalEntry("Beach day 2.avi")) << typed.toStdString();
        EXPECT_EQ(OutputFiles(), QStringList{"Beach day 2.avi"});
        QFile::remove(output.filePath("Beach day 2.avi"));
    }
    EXPECT_EQ(StateOf(LocalClip()), before);
}

// A file dragged from a file manager arrives as a text/uri-list of file: URLs.
TEST_F(JobWindowTest, DroppedFileBecomesAnAviFile)
{
    const FileState before = StateOf(LocalClip());
    ShowDialog();
    QMimeData data;
    data.setData("text/uri-list", QUrl::fromLocalFile(LocalClip()).toEncoded() + "\r\n");
    Drop(data);
    EXPECT_EQ(LinkBox(*dlg).text(), LocalClip());

    QTest::mouseClick(&DownloadButton(*dlg), Qt::LeftButton);
    ASSERT_TRUE(WaitForJobEnd());
    EXPECT_EQ(Entry(), LocalEntry("Beach day 2.avi"));
    EXPECT_EQ(OutputFiles(), QStringList{"Beach day 2.avi"});
    EXPECT_EQ(StateOf(LocalClip()), before);
}

TEST_F(JobWindowTest, UnknownAddressOpensTheSearch)
{
    ShowDialog();
    TypeAndDownload("cats and dogs");
    ASSERT_TRUE(WaitForJobEnd());
    EXPECT_EQ(Entry(), "Started...\nGetting info... Unsupported URL. Performing search... Done\n");
    EXPECT_EQ(opened,
              QStringList{"http://www.tamble.example/search?client=tamble&q=cats%20and%20dogs"});
}

TEST_F(JobWindowTest, FailureSaysWhy)
{
    server.Serve(kYouTubeClipStream, "short", "video/x-flv");
    ShowDialog();
    TypeAndDownload(QString::fromLatin1(kYouTubeClipWatch));
    ASSERT_TRUE(WaitForJobEnd());
    EXPECT_TRUE(Entry().endsWith(" Error!\nThe stream is shorter than 12 bytes\n"))
        << Entry().toStdString();
}

TEST_F(JobWindowTest, NewsWaitForTheJobAndComeOnceAfterIt)
{
    ShowDialog();
    TypeAndDownload("cats and dogs");
    // The checker's answer arrives while the job runs.
    GiveNews();
    EXPECT_EQ(Entry(), "Started...\n");

    ASSERT_TRUE(WaitForJobEnd());
    const QString job = "Started...\nGetting info... Unsupported URL. Performing search... Done\n";
    EXPECT_EQ(Entry(), job);
    dlg->ShowNews();
    EXPECT_EQ(Entry(), job + "Hello\nhttp://news.tamble.example/\n");
    dlg->ShowNews();
    EXPECT_EQ(Entry(), job + "Hello\nhttp://news.tamble.example/\n");

    // And again after the next job.
    LinkBox(*dlg).clear();
    TypeAndDownload("more");
    ASSERT_TRUE(WaitForJobEnd());
    dlg->ShowNews();
    EXPECT_TRUE(Entry().endsWith("Performing search... Done\nHello\nhttp://news.tamble.example/\n"))
        << Entry().toStdString();
}

// Closing the window in the middle of a job, again and again, every way it
// closes: the window goes, the job stops, nothing is left behind.
TEST_F(JobWindowTest, ClosingMidDownloadKeepsTheStream)
{
    server.ServeTrickle(kYouTubeClipStream);
    for (int round = 0; round < 6; ++round) {
        OpenDialog();
        ShowDialog();
        TypeAndDownload(QString::fromLatin1(kYouTubeClipWatch));
        ASSERT_TRUE(QTest::qWaitFor(
            [this] {
                return Job().Downloaded() >= 24 && StreamFiles().size() == 1;
            },
            30000));
        CloseMidJobAndExpectItKept(round, 1);
    }
}

TEST_F(JobWindowTest, ClosingMidConversionKeepsTheStream)
{
    server.ServeFile(kYouTubeClipStream, LongFlv());
    for (int round = 0; round < 3; ++round) {
        OpenDialog();
        ShowDialog();
        TypeAndDownload(QString::fromLatin1(kYouTubeClipWatch));
        ASSERT_TRUE(QTest::qWaitFor([this] { return Entry().contains("Saving to"); }, 30000));
        CloseMidJobAndExpectItKept(round, 1);
    }
}

TEST_F(JobWindowTest, ClosingMidConversionLeavesTheUsersFileAsItWas)
{
    const FileState before = StateOf(LongLocalClip());
    for (int round = 0; round < 3; ++round) {
        OpenDialog();
        ShowDialog();
        TypeAndDownload(LongLocalClip());
        ASSERT_TRUE(QTest::qWaitFor([this] { return Entry().contains("Saving to"); }, 30000));
        // Nothing of a file on this computer is kept: it is converted again.
        CloseMidJobAndExpectItKept(round, 0);
        EXPECT_EQ(StateOf(LongLocalClip()), before) << round;
    }
}

}  // namespace
