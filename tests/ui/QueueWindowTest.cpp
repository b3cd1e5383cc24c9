// The window's queue with real jobs: a press while a job runs, a pasted list
// of lines, several files dropped at once, and closing the window with
// addresses still waiting. The first job is a trickling download wherever a
// job must still be running.
#include "support/ExtractorPages.h"
#include "support/MediaFiles.h"
#include "support/ProgramConfig.h"
#include "ui/DialogTest.h"
#include "ui/LogRuns.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSignalSpy>
#include <QApplication>
#include <QRegularExpression>
#include <QUrl>

namespace {

constexpr char kSlow[] = "http://media.example.org/slow.flv";

class QueueWindowTest : public DialogTest {
protected:
    static void SetUpTestSuite()
    {
        s_clips = std::make_unique<QTemporaryDir>();
        for (const char* name : {"A.mp4", "B.mkv"})
            MakeClip(s_clips->filePath(name));
    }
    static void TearDownTestSuite() { s_clips.reset(); }
    static QString Clip(const char* name) { return s_clips->filePath(name); }

    QueueWindowTest() { server.ServeTrickle(kSlow); }

    // The log of a clip converted where it is.
    QString ClipEntry(const QString& avi) const
    {
        return "Started...\nGetting info... Done\nSaving to '" + output.filePath(avi) + "'... 100% Done\n";
    }

    // Starts the trickling download and waits until its figure runs.
    void StartSlowJob()
    {
        QTest::mouseClick(&LinkBox(*dlg), Qt::LeftButton);
        QTest::keyClicks(&LinkBox(*dlg), QString::fromLatin1(kSlow));
        QTest::mouseClick(&DownloadButton(*dlg), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([this] { return Job().Downloaded() > 0 && !StreamFiles().isEmpty(); }, 30000));
    }

    static inline std::unique_ptr<QTemporaryDir> s_clips;
};

// The second address waits for the first job, which fails: the queue goes
// on with it.
TEST_F(QueueWindowTest, SecondPressWhileAJobRunsQueuesTheAddress)
{
    ShowDialog();
    StartSlowJob();
    // The box still holds the first address, selected and with the
    // keyboard since the press: typing replaces it.
    QCoreApplication::processEvents();
    ASSERT_EQ(LinkBox(*dlg).selectedText(), QString::fromLatin1(kSlow));
    QTest::keyClicks(&LinkBox(*dlg), Clip("A.mp4"));
    QTest::mouseClick(&DownloadButton(*dlg), Qt::LeftButton);
    EXPECT_TRUE(LinkBox(*dlg).text().isEmpty());
    EXPECT_TRUE(DownloadButton(*dlg).isEnabled());
    EXPECT_EQ(Queue().Waiting(), 1);
    // A press on the empty box queues nothing.
    QTest::mouseClick(&DownloadButton(*dlg), Qt::LeftButton);
    EXPECT_EQ(Queue().Waiting(), 1);

    // The line for it, in the normal colour, above the running download.
    const QString queued = "Queued: " + Clip("A.mp4") + "\n";
    EXPECT_TRUE(Entry().startsWith("Started...\nGetting info... Done\n" + queued + "Downloading... "))
        << Entry().toStdString();
    const int queuedAt = Log(*dlg).toPlainText().indexOf(queued);
    const std::vector<LogRun> runs = LogRunsFrom(*Log(*dlg).document(), queuedAt);
    ASSERT_FALSE(runs.empty());
    EXPECT_TRUE(runs.front().text.startsWith(queued)) << runs.front();
    EXPECT_EQ(runs.front().colour, ActivityLog::kNormalText);

    Job().Abort();
    ASSERT_TRUE(WaitForJobEnd());
    const QRegularExpression entries(QStringLiteral("^Started\\.\\.\\.\nGetting info\\.\\.\\. Done\n%1"
                                                    "Downloading\\.\\.\\. \\d+\\.\\dM Stopped\n%2$")
                                         .arg(QRegularExpression::escape(queued),
                                              QRegularExpression::escape(ClipEntry("A.avi"))));
    EXPECT_TRUE(entries.match(Entry()).hasMatch()) << Entry().toStdString();
    EXPECT_EQ(OutputFiles(), QStringList{"A.avi"});
    EXPECT_TRUE(StreamFiles().isEmpty());
}

// A double click on Download, Space on the button, or the same address
// pressed again (as typed, with blanks around it) starts or queues no second
// copy and logs nothing; the same address for another folder is another job.
TEST_F(QueueWindowTest, OnePressOneJob)
{
    ShowDialog();
    QTest::mouseClick(&LinkBox(*dlg), Qt::LeftButton);
    QTest::keyClicks(&LinkBox(*dlg), QString::fromLatin1(kSlow));
    QSignalSpy presses(&DownloadButton(*dlg), &QAbstractButton::clicked);
    // Press, release, press (a double click as well), release: two presses.
    QTest::mouseClick(&DownloadButton(*dlg), Qt::LeftButton);
    QTest::mouseDClick(&DownloadButton(*dlg), Qt::LeftButton);
    QTest::mouseRelease(&DownloadButton(*dlg), Qt::LeftButton);
    ASSERT_EQ(presses.size(), 2);
    ASSERT_TRUE(Queue().Running());
    // The focus went to the address box, its text selected for the next one.
    EXPECT_EQ(QApplication::focusWidget(), &LinkBox(*dlg));
    EXPECT_EQ(LinkBox(*dlg).selectedText(), QString::fromLatin1(kSlow));
    DownloadButton(*dlg).setFocus(Qt::TabFocusReason);
    QTest::keyClick(&DownloadButton(*dlg), Qt::Key_Space);
    EXPECT_EQ(Queue().Waiting(), 0);
    EXPECT_EQ(QApplication::focusWidget(), &LinkBox(*dlg));
    EXPECT_EQ(Entry().count("Started..."), 1);
    EXPECT_FALSE(Entry().contains("Queued: ")) << Entry().toStdString();

    const QString clip = Clip("A.mp4");
    for (const QString& typed : {clip, "  " + clip + " ", QStringLiteral(" ") + kSlow}) {
        LinkBox(*dlg).setText(typed);
        QTest::mouseClick(&DownloadButton(*dlg), Qt::LeftButton);
        EXPECT_EQ(Queue().Waiting(), 1) << typed.toStdString();
        EXPECT_EQ(QApplication::focusWidget(), &LinkBox(*dlg)) << typed.toStdString();
    }
    // The box is cleared only by the press that queued; the others leave it.
    EXPECT_EQ(LinkBox(*dlg).text(), QStringLiteral(" ") + kSlow);
    EXPECT_EQ(Entry().count("Queued: "), 1) << Entry().toStdString();

    QTemporaryDir elsewhere;
    FolderBox(*dlg).setText(elsewhere.path());
    QTest::mouseClick(&DownloadButton(*dlg), Qt::LeftButton);
    EXPECT_EQ(Queue().Waiting(), 2);
    EXPECT_EQ(Entry().count("Queued: "), 2);
    Queue().Abort();
    ASSERT_TRUE(WaitForJobEnd());
}

// "~/" in the box is the home folder; the job gets the whole path.
TEST_F(QueueWindowTest, TildeInTheBoxIsTheHomeFolder)
{
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(s_clips->path()));
    ShowDialog();
    LinkBox(*dlg).setText(QStringLiteral(" ~/A.mp4"));
    QTest::mouseClick(&DownloadButton(*dlg), Qt::LeftButton);
    const bool ended = WaitForJobEnd();
    qputenv("HOME", home);
    ASSERT_TRUE(ended);
    EXPECT_EQ(Entry(), ClipEntry("A.avi"));
    EXPECT_EQ(OutputFiles(), QStringList{"A.avi"});
}

TEST_F(QueueWindowTest, MultiLinePasteQueuesEachLine)
{
    ShowDialog();
    QGuiApplication::clipboard()->setText("\n  " + Clip("A.mp4") + "  \r\n\n" + Clip("B.mkv") + "\n");
    QTest::mouseClick(&LinkBox(*dlg), Qt::LeftButton);
    QTest::keyClick(&LinkBox(*dlg), Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(LinkBox(*dlg).text().isEmpty());
    ASSERT_TRUE(WaitForJobEnd());
    // The second was put behind the first as it started.
    EXPECT_EQ(Entry(), "Started...\nQueued: " + Clip("B.mkv") + "\n" +
                           ClipEntry("A.avi").mid(QStringLiteral("Started...\n").size()) + ClipEntry("B.avi"));
    EXPECT_EQ(OutputFiles(), (QStringList{"A.avi", "B.avi"}));

    // One line is pasted into the box, without its line end.
    QGuiApplication::clipboard()->setText(" http://www.youtube.com/watch?v=abc\n");
    LinkBox(*dlg).clear();
    QTest::keyClick(&LinkBox(*dlg), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(LinkBox(*dlg).text(), "http://www.youtube.com/watch?v=abc");
    EXPECT_FALSE(Queue().Running());
}

TEST_F(QueueWindowTest, DroppingSeveralFilesOrLinesQueuesEach)
{
    const QString missing = fixtures.filePath("missing.mp4");
    const struct {
        const char* name;
        QByteArray format;
        QByteArray data;
    } cases[] = {
        {"files from a file manager", "text/uri-list",
         QUrl::fromLocalFile(Clip("A.mp4")).toEncoded() + "\r\n" + QUrl::fromLocalFile(missing).toEncoded() +
             "\r\n" + QUrl::fromLocalFile(Clip("B.mkv")).toEncoded() + "\r\n"},
        {"lines of text", "text/plain", (Clip("A.mp4") + "\n\n" + missing + "\n " + Clip("B.mkv")).toUtf8()},
    };
    for (const auto& c : cases) {
        OpenDialog();
        ShowDialog();
        for (const QString& file : OutputFiles())
            QFile::remove(output.filePath(file));
        QMimeData data;
        data.setData(QString::fromLatin1(c.format), c.data);
        Drop(data);
        EXPECT_TRUE(LinkBox(*dlg).text().isEmpty()) << c.name;
        ASSERT_TRUE(WaitForJobEnd()) << c.name;
        // The missing file fails in the middle; the last one is saved anyway.
        EXPECT_TRUE(Entry().contains("Queued: " + missing + "\n")) << c.name;
        EXPECT_TRUE(Entry().contains("Queued: " + Clip("B.mkv") + "\n")) << c.name;
        EXPECT_TRUE(Entry().contains("Getting info... Error!\nCannot open '" + missing))
            << c.name << Entry().toStdString();
        EXPECT_TRUE(Entry().endsWith(ClipEntry("B.avi"))) << c.name << Entry().toStdString();
        EXPECT_EQ(Entry().count("Started..."), 3) << c.name;
        EXPECT_EQ(OutputFiles(), (QStringList{"A.avi", "B.avi"})) << c.name;
    }
}

// Closed with a job running and two waiting, every way it closes: the job
// stops, the rest never start, no AVI is written; the job's stream and the
// three videos wait for the next start, which takes them up.
TEST_F(QueueWindowTest, ClosingMidQueueKeepsItForTheNextStart)
{
    for (int round = 0; round < 3; ++round) {
        QDir(DefaultStateFolder()).removeRecursively();
        OpenDialog();
        ShowDialog();
        StartSlowJob();
        for (const char* clip : {"A.mp4", "B.mkv"}) {
            LinkBox(*dlg).setText(Clip(clip));
            QTest::mouseClick(&DownloadButton(*dlg), Qt::LeftButton);
        }
        ASSERT_EQ(Queue().Waiting(), 2);
        switch (round) {
        case 0: QTest::keyClick(dlg.get(), Qt::Key_Escape); break;
        case 1: QTest::mouseClick(&CloseButton(*dlg), Qt::LeftButton); break;
        default: dlg->close(); break;
        }
        EXPECT_FALSE(dlg->isVisible()) << round;
        EXPECT_EQ(Queue().Waiting(), 0) << round;
        EXPECT_EQ(Job().Stage(), JobStage::Idle) << round;
        QTest::qWait(50);
        EXPECT_FALSE(Queue().Running()) << round;
        EXPECT_EQ(Job().Stage(), JobStage::Idle) << round;
        EXPECT_EQ(Entry().count("Started..."), 1) << round;
        EXPECT_TRUE(TempFiles().isEmpty()) << round;
        EXPECT_EQ(StreamFiles().size(), 1) << round;
        EXPECT_TRUE(OutputFiles().isEmpty()) << round;

        OpenDialog();
        ShowDialog();
        ASSERT_TRUE(QTest::qWaitFor([this] { return Queue().Running(); }, 5000)) << round;
        EXPECT_TRUE(Entry().startsWith("Continuing 3 videos\n")) << Entry().toStdString();
        EXPECT_EQ(Queue().Waiting(), 2) << round;
        EXPECT_EQ(Queue().Pending().size(), 3) << round;
        dlg->close();
    }
}

// A page with two videos: each is queued, logged as a typed address is,
// and saved under its own title.
TEST_F(QueueWindowTest, PageWithTwoVideosQueuesEach)
{
    const ProgramConfig config{QString()};
    server.ServeFile("http://media.example.org/a.mp4", Clip("A.mp4"), "video/mp4");
    server.ServeFile("http://media.example.org/b.mkv", Clip("B.mkv"), "video/x-matroska");
    server.Serve("http://news.example.org/two", ExtractorPage("two-videos.html",
                                                              {{"FIRST", "http://media.example.org/a.mp4"},
                                                               {"SECOND", "http://media.example.org/b.mkv"}}));
    ShowDialog();
    QTest::mouseClick(&LinkBox(*dlg), Qt::LeftButton);
    QTest::keyClicks(&LinkBox(*dlg), QStringLiteral("http://news.example.org/two"));
    QTest::mouseClick(&DownloadButton(*dlg), Qt::LeftButton);
    ASSERT_TRUE(WaitForJobEnd());

    const QString log = Entry();
    EXPECT_TRUE(log.contains("The page holds 2 videos; each is queued\n")) << log.toStdString();
    EXPECT_TRUE(log.contains("Queued: Two clips (1)\nQueued: Two clips (2)\n")) << log.toStdString();
    EXPECT_EQ(log.count("Started..."), 3) << log.toStdString();
    EXPECT_EQ(OutputFiles(), (QStringList{"Two clips (1).avi", "Two clips (2).avi"}));
}

}  // namespace
