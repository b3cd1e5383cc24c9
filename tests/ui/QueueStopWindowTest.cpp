// Stopping a queue without closing the window: the log's context menu and
// the window's keys stop the running video or drop the waiting ones, with
// real jobs. The running job downloads a real FLV whose second half the
// server holds back until the test lets it go.
#include "support/FlvFiles.h"
#include "support/MediaFiles.h"
#include "support/MediaProbe.h"
#include "ui/DialogTest.h"
#include "ui/LogRuns.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QRegularExpression>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

constexpr char kHeld[] = "http://media.example.org/held.flv";

// Holds a stream's second half until Open(); shared with the server's
// thread, which may outlive the test's own members.
class Gate {
public:
    void Open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_opened.notify_all();
    }

    // False when the client went away first.
    bool WaitOpen(const httplib::DataSink& sink)
    {
        std::unique_lock lock(m_mutex);
        while (!m_open) {
            if (!sink.is_writable())
                return false;
            m_opened.wait_for(lock, std::chrono::milliseconds(20));
        }
        return true;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_open = false;
};

// How a command is given.
enum class Way { Menu, Keys };

const char* Named(Way way)
{
    return way == Way::Menu ? "from the menu" : "by keys";
}

class QueueStopWindowTest : public DialogTest {
protected:
    static void SetUpTestSuite()
    {
        s_fixtures = std::make_unique<QTemporaryDir>();
        for (const char* name : {"A.mp4", "B.mkv"})
            MakeClip(s_fixtures->filePath(name));
        FlvParams flv;
        flv.seconds = 4;
        s_heldFlv = MakeFlv(s_fixtures->filePath("held.flv"), flv);
    }
    static void TearDownTestSuite() { s_fixtures.reset(); }
    static QString Clip(const char* name) { return s_fixtures->filePath(name); }

    QueueStopWindowTest() { ServeHeld(); }

    ~QueueStopWindowTest() override
    {
        // The window goes first: its job leaves the server's thread.
        m_gate->Open();
        dlg.reset();
    }

    // The FLV's first half at once, the rest when the gate opens.
    void ServeHeld()
    {
        QFile file(s_heldFlv);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        auto bytes = std::make_shared<const std::string>(file.readAll().toStdString());
        server.ServeHandler(kHeld, [bytes, gate = m_gate](const httplib::Request&, httplib::Response& response) {
            response.set_chunked_content_provider("video/x-flv", [bytes, gate](size_t, httplib::DataSink& sink) {
                const std::size_t half = bytes->size() / 2;
                sink.write(bytes->data(), half);
                if (gate->WaitOpen(sink))
                    sink.write(bytes->data() + half, bytes->size() - half);
                sink.done();
                return true;
            });
        });
    }

    // Starts the held download by the box and the button, waits until the
    // stream's first half is in the temp file and the log says so, and queues `clips` behind it
    // the same way.
    void StartHeldJob(const QStringList& clips)
    {
        QTest::mouseClick(&LinkBox(*dlg), Qt::LeftButton);
        QTest::keyClicks(&LinkBox(*dlg), QString::fromLatin1(kHeld));
        QTest::mouseClick(&DownloadButton(*dlg), Qt::LeftButton);
        // The log has shown the stage too: the lines queued next go above it.
        ASSERT_TRUE(QTest::qWaitFor(
            [this] {
                return Job().Downloaded() > 0 && !StreamFiles().isEmpty() && Entry().contains("Downloading... ");
            },
            30000));
        for (const QString& clip : clips) {
            LinkBox(*dlg).setText(clip);
            QTest::mouseClick(&DownloadButton(*dlg), Qt::LeftButton);
        }
        ASSERT_EQ(Queue().Waiting(), clips.size());
    }

    // A right click in the log, as the window system delivers it; the menu
    // that opens, or null.
    QMenu* OpenLogMenu()
    {
        QWidget* viewport = Log(*dlg).viewport();
        const QPoint at = viewport->mapTo(dlg.get(), viewport->rect().center());
        QTest::mouseClick(dlg->windowHandle(), Qt::RightButton, {}, at);
        if (!QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 5000))
            return nullptr;
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }

    static QAction* Command(const QMenu& menu, const QString& start)
    {
        for (QAction* action : menu.actions()) {
            if (action->text().startsWith(start))
                return action;
        }
        ADD_FAILURE() << "no menu entry " << start.toStdString();
        return nullptr;
    }

    // Chooses the entry with the mouse, as a person does.
    static void Choose(QMenu& menu, QAction& action)
    {
        QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(&action).center());
    }

    // Gives the command the chosen way; the keys go to whatever has the
    // keyboard (the address box since the last press).
    void Give(Way way, const QString& entry, QKeyCombination keys)
    {
        if (way == Way::Keys) {
            QTest::keyClick(QApplication::focusWidget(), keys.key(), keys.keyboardModifiers());
            return;
        }
        QMenu* menu = OpenLogMenu();
        ASSERT_NE(menu, nullptr);
        QAction* action = Command(*menu, entry);
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled()) << entry.toStdString();
        Choose(*menu, *action);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }

    // The entry of a clip converted where it is.
    QString ClipEntry(const QString& avi) const
    {
        return "Started...\nGetting info... Done\nSaving to '" + output.filePath(avi) + "'... 100% Done\n";
    }

    // The AVI decodes whole with the ffmpeg command line and holds a video.
    static void ExpectWholeAvi(const QString& path)
    {
        EXPECT_EQ(FfmpegDecodeErrors(path), QString()) << path.toStdString();
        const ProbeInfo probe = ProbeFile(path);
        EXPECT_EQ(probe.format, "avi") << path.toStdString();
        EXPECT_EQ(probe.Count("video"), 1) << path.toStdString();
    }

    std::shared_ptr<Gate> m_gate = std::make_shared<Gate>();
    static inline std::unique_ptr<QTemporaryDir> s_fixtures;
    static inline QString s_heldFlv;
};

// What the menu offers as the queue goes: the text's own commands, then the
// two for the queue, each enabled only when it has something to act on.
TEST_F(QueueStopWindowTest, LogMenuOffersTheQueueCommands)
{
    const struct {
        const char* name;
        QStringList waiting;
        bool canStop;
        const char* drop;
        bool canDrop;
    } cases[] = {
        {"nothing runs", {}, false, "Drop the waiting videos (0)", false},
        {"one runs, none waits", {}, true, "Drop the waiting videos (0)", false},
        {"one runs, two wait", {Clip("A.mp4"), Clip("B.mkv")}, true, "Drop the waiting videos (2)", true},
    };
    for (const auto& c : cases) {
        OpenDialog();
        ShowDialog();
        if (c.canStop)
            StartHeldJob(c.waiting);
        QMenu* menu = OpenLogMenu();
        ASSERT_NE(menu, nullptr) << c.name;
        QStringList texts;
        for (const QAction* action : menu->actions())
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        // The text's own entries carry their keys after a tab.
        ASSERT_GE(texts.size(), 5) << c.name;
        EXPECT_TRUE(texts.front().startsWith(QStringLiteral("&Copy\t"))) << c.name << texts.join('|').toStdString();
        EXPECT_TRUE(texts[texts.size() - 4].startsWith(QStringLiteral("Select All\t")))
            << c.name << texts.join('|').toStdString();
        EXPECT_EQ(texts.mid(texts.size() - 3), (QStringList{"-", "Stop this video", c.drop})) << c.name;

        QAction* stop = Command(*menu, "Stop this video");
        QAction* drop = Command(*menu, "Drop the waiting videos");
        ASSERT_TRUE(stop && drop) << c.name;
        EXPECT_EQ(stop->isEnabled(), c.canStop) << c.name;
        EXPECT_EQ(drop->isEnabled(), c.canDrop) << c.name;
        // The keys stand beside the texts.
        EXPECT_EQ(stop->shortcut(), QKeySequence(MainWindow::kStopKeys)) << c.name;
        EXPECT_EQ(drop->shortcut(), QKeySequence(MainWindow::kDropKeys)) << c.name;

        // A screen reader reads the entries by their texts, and their keys.
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(menu);
        ASSERT_NE(face, nullptr) << c.name;
        QStringList names;
        QStringList keys;
        for (int i = 0; i < face->childCount(); ++i) {
            names << face->child(i)->text(QAccessible::Name);
            keys << face->child(i)->text(QAccessible::Accelerator);
        }
        EXPECT_TRUE(names.contains("Stop this video")) << c.name << names.join('|').toStdString();
        EXPECT_TRUE(names.contains(c.drop)) << c.name << names.join('|').toStdString();
        EXPECT_TRUE(keys.contains(QKeySequence(MainWindow::kStopKeys).toString())) << c.name;
        EXPECT_TRUE(keys.contains(QKeySequence(MainWindow::kDropKeys).toString())) << c.name;

        // Escape closes the menu only.
        QTest::keyClick(menu, Qt::Key_Escape);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << c.name;
        EXPECT_TRUE(dlg->isVisible()) << c.name;
        Queue().Abort();
        ASSERT_TRUE(WaitForJobEnd()) << c.name;
    }
}

// The held download is stopped: it ends as stopped, with no reason, and leaves
// nothing, and the clip behind it is converted.
TEST_F(QueueStopWindowTest, StopThisVideoEndsTheRunningJobAndTheNextStarts)
{
    for (const Way way : {Way::Menu, Way::Keys}) {
        OpenDialog();
        ShowDialog();
        StartHeldJob({Clip("A.mp4")});
        Give(way, "Stop this video", MainWindow::kStopKeys);
        ASSERT_TRUE(WaitForJobEnd()) << Named(way);

        const QString queued = "Queued: " + Clip("A.mp4") + "\n";
        const QRegularExpression entries(QStringLiteral("^Started\\.\\.\\.\nGetting info\\.\\.\\. Done\n%1"
                                                        "Downloading\\.\\.\\. \\d+\\.\\dM Stopped\n%2$")
                                             .arg(QRegularExpression::escape(queued),
                                                  QRegularExpression::escape(ClipEntry("A.avi"))));
        EXPECT_TRUE(entries.match(Entry()).hasMatch()) << Named(way) << Entry().toStdString();
        EXPECT_EQ(OutputFiles(), QStringList{"A.avi"}) << Named(way);
        EXPECT_TRUE(StreamFiles().isEmpty()) << Named(way);
        ExpectWholeAvi(output.filePath("A.avi"));
        QFile::remove(output.filePath("A.avi"));
    }
}

// The clips behind the held download are dropped; the download goes on to
// its AVI once the rest of its stream comes.
TEST_F(QueueStopWindowTest, DropTheWaitingVideosKeepsTheRunningJob)
{
    const struct {
        Way way;
        QStringList clips;
        const char* entry;
        const char* line;
    } cases[] = {
        {Way::Menu, {Clip("A.mp4"), Clip("B.mkv")}, "Drop the waiting videos (2)", "Dropped 2 waiting videos\n"},
        {Way::Keys, {Clip("B.mkv")}, "", "Dropped 1 waiting video\n"},
    };
    for (const auto& c : cases) {
        m_gate = std::make_shared<Gate>();
        ServeHeld();
        OpenDialog();
        ShowDialog();
        StartHeldJob(c.clips);
        Give(c.way, QString::fromLatin1(c.entry), MainWindow::kDropKeys);
        EXPECT_EQ(Queue().Waiting(), 0) << Named(c.way);
        EXPECT_TRUE(Queue().CanStopCurrent()) << Named(c.way);
        QMenu* menu = OpenLogMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_FALSE(Command(*menu, "Drop the waiting videos (0)")->isEnabled()) << Named(c.way);
        EXPECT_TRUE(Command(*menu, "Stop this video")->isEnabled()) << Named(c.way);
        menu->close();

        // One line in the normal colour, above the running download.
        QString queued;
        for (const QString& clip : c.clips)
            queued += "Queued: " + clip + "\n";
        EXPECT_TRUE(Entry().startsWith("Started...\nGetting info... Done\n" + queued + c.line + "Downloading... "))
            << Named(c.way) << Entry().toStdString();
        const int lineAt = Log(*dlg).toPlainText().indexOf(QString::fromLatin1(c.line));
        const std::vector<LogRun> runs = LogRunsFrom(*Log(*dlg).document(), lineAt);
        ASSERT_FALSE(runs.empty());
        EXPECT_TRUE(runs.front().text.startsWith(c.line)) << runs.front();
        EXPECT_EQ(runs.front().colour, ActivityLog::kNormalText);

        m_gate->Open();
        ASSERT_TRUE(WaitForJobEnd()) << Named(c.way);
        EXPECT_EQ(Entry().count("Started..."), 1) << Named(c.way);
        EXPECT_TRUE(Entry().endsWith("'... 100% Done\n")) << Named(c.way) << Entry().toStdString();
        EXPECT_EQ(OutputFiles(), QStringList{"held.avi"}) << Named(c.way);
        EXPECT_TRUE(StreamFiles().isEmpty()) << Named(c.way);
        ExpectWholeAvi(output.filePath("held.avi"));
        QFile::remove(output.filePath("held.avi"));
    }
}

}  // namespace
