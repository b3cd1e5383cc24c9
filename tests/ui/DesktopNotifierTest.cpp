// The desktop notification over a private session bus whose notification
// service is the test's own; and the window that sends it when its queue
// ends while the user works in another window.
#include "support/MediaFiles.h"
#include "ui/DesktopNotifier.h"
#include "ui/DialogTest.h"
#include "ui/PrivateBus.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QUrl>

namespace {

// Body uses the short form only when nothing failed, with "video" singular for 1. Otherwise it
// gives saved of saved + failed, so 5 and 3 read "5 of 8".
TEST(DesktopNotifierBodyTest, SavedAndFailed)
{
    const struct {
        int saved;
        int failed;
        const char* body;
    } cases[] = {
        {3, 0, "3 videos saved"}, {1, 0, "1 video saved"},         {2, 1, "2 of 3 saved, 1 failed"},
        {0, 2, "0 of 2 saved, 2 failed"}, {5, 3, "5 of 8 saved, 3 failed"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DesktopNotifier::Body(c.saved, c.failed), c.body) << c.saved << "/" << c.failed;
}

// Every message Qt writes while it is installed.
class MessageCatcher {
public:
    // Catch is a plain function and reaches only the static list, so two live catchers would share
    // it. Construction clears it first.
    MessageCatcher()
    {
        s_messages.clear();
        // Keeps the previous handler to put back on destruction, so later messages go where they
        // went before.
        m_previous = qInstallMessageHandler(Catch);
    }
    ~MessageCatcher() { qInstallMessageHandler(m_previous); }
    const QStringList& Messages() const { return s_messages; }

private:
    // Only the text is kept; the type and context are dropped.
    static void Catch(QtMsgType, const QMessageLogContext&, const QString& message) { s_messages << message; }
    static inline QStringList s_messages;
    QtMessageHandler m_previous = nullptr;
};

// Each test gets its own bus daemon, a fake notification service not yet registered, and a
// notifier whose folder openings are recorded in opened instead of acted on.
class DesktopNotifierTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a dbus-daemon the test stops here rather than failing later on a dead bus.
        ASSERT_TRUE(bus.Started()) << "no dbus-daemon";
        notifier.SetBus(bus.Connect(QStringLiteral("program")));
        notifier.SetOpenUrl([this](const QString& url) { opened << url; });
    }

    // The notifier shows one notification; its id.
    uint ShowOne(const QString& body, const QString& folder)
    {
        QSignalSpy shown(&notifier, &DesktopNotifier::shown);
        notifier.Notify(body, folder);
        EXPECT_TRUE(shown.wait(10000));
        // The shown signal's first argument is the notification id. 0 is returned when no signal
        // came in time.
        return shown.isEmpty() ? 0 : shown.front().front().toUInt();
    }

    PrivateBus bus;
    FakeNotifications service;
    DesktopNotifier notifier;
    QStringList opened;
};

TEST_F(DesktopNotifierTest, CallCarriesSummaryBodyAndTheOpenFolderAction)
{
    // Registered here, not in SetUp, so the other test has a bus where nobody owns the service.
    ASSERT_TRUE(service.Register(bus.Connect(QStringLiteral("desktop"))));
    const QString folder = QStringLiteral("/home/me/My videos");
    const uint id = ShowOne(QStringLiteral("2 of 3 saved, 1 failed"), folder);
    ASSERT_EQ(service.Calls().size(), 1u);
    const FakeNotifications::Call& call = service.Calls().front();
    // The fake service's ids run 41 then 42 in this test.
    EXPECT_EQ(id, 41u);
    EXPECT_EQ(call.app, "Tamble Downloader");
    EXPECT_EQ(call.summary, "Tamble Downloader");
    EXPECT_EQ(call.body, "2 of 3 saved, 1 failed");
    EXPECT_EQ(call.icon, "tamble");
    EXPECT_EQ(call.actions, (QStringList{"open-folder", "Open folder"}));
    EXPECT_EQ(call.hints.value("desktop-entry").toString(), "tamble");
    EXPECT_EQ(call.replaces, 0u);
    // Under the desktop notification spec, replaces 0 asks for a new notification and timeout -1
    // leaves expiry to the server.
    EXPECT_EQ(call.timeout, -1);

    // Another notification's action, and another action, open nothing.
    service.InvokeAction(id + 1, QStringLiteral("open-folder"));
    service.InvokeAction(id, QStringLiteral("default"));
    service.InvokeAction(id, QStringLiteral("open-folder"));
    // The wait ends at the first opening. Exactly one URL then shows that both earlier invocations
    // were ignored.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !opened.isEmpty(); }, 10000));
    EXPECT_EQ(opened, QStringList{QUrl::fromLocalFile(folder).toString()});
    // QUrl's default string form leaves the space unescaped.
    EXPECT_EQ(opened.front(), "file:///home/me/My videos");

    // Once closed, its action is gone. A second notification's answer comes
    // behind the two signals.
    service.Close(id);
    service.InvokeAction(id, QStringLiteral("open-folder"));
    // Waiting here also covers the invocation after the close: had it opened the folder, opened
    // would now hold two entries.
    const uint second = ShowOne(QStringLiteral("1 video saved"), QStringLiteral("/tmp"));
    EXPECT_EQ(second, 42u);
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(DesktopNotifierTest, NoServiceOrNoBusNothingHappensAndNothingIsSaid)
{
    MessageCatcher messages;
    QSignalSpy notShown(&notifier, &DesktopNotifier::notShown);
    // A bus where nobody owns the service.
    notifier.Notify(QStringLiteral("1 video saved"), QStringLiteral("/tmp"));
    // Nobody owns the notification name on this bus, so the call fails and the failure comes back
    // as notShown.
    ASSERT_TRUE(notShown.wait(10000));

    // No bus at all.
    DesktopNotifier nowhere;
    nowhere.SetBus(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                 QStringLiteral("nowhere")));
    QSignalSpy nowhereNotShown(&nowhere, &DesktopNotifier::notShown);
    QSignalSpy nowhereShown(&nowhere, &DesktopNotifier::shown);
    nowhere.Notify(QStringLiteral("1 video saved"), QStringLiteral("/tmp"));
    // No wait follows: the checks expect notShown to have come already with no bus at all.
    QDBusConnection::disconnectFromBus(QStringLiteral("nowhere"));
    EXPECT_EQ(nowhereNotShown.size(), 1);
    EXPECT_TRUE(nowhereShown.isEmpty());
    EXPECT_TRUE(opened.isEmpty());
    // A missing service or bus must not produce any Qt message.
    EXPECT_EQ(messages.Messages(), QStringList{});
}

// The window over the same private bus.
class WindowNotificationTest : public DialogTest {
protected:
    // The service is registered before the window's notifier is given its own connection to the
    // same private bus.
    void SetUp() override
    {
        ASSERT_TRUE(bus.Started()) << "no dbus-daemon";
        ASSERT_TRUE(service.Register(bus.Connect(QStringLiteral("desktop"))));
        clip = MakeClip(fixtures.filePath("A.mp4"));
        Notifier().SetBus(bus.Connect(QStringLiteral("window")));
        Notifier().SetOpenUrl([this](const QString& url) { openedFolders << url; });
    }

    DesktopNotifier& Notifier() const
    {
        // EXPECT_NE, not ASSERT_NE: gtest's ASSERT macros need a function returning void.
        auto* notifier = dlg->findChild<DesktopNotifier*>(QStringLiteral("notifier"));
        EXPECT_NE(notifier, nullptr);
        return *notifier;
    }

    PrivateBus bus;
    FakeNotifications service;
    QString clip;
    QStringList openedFolders;
};

TEST_F(WindowNotificationTest, QueueEndIsToldOnlyWhenTheUserWorksElsewhere)
{
    ShowDialog();
    // A second window takes the focus, so the main window is not the active one when the queue
    // ends.
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));

    // One real clip and one missing file: one job saves and the other fails, giving "1 of 2 saved,
    // 1 failed".
    dlg->Enqueue({clip, fixtures.filePath("missing.mp4")});
    ASSERT_TRUE(WaitForJobEnd());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !service.Calls().empty(); }, 10000));
    ASSERT_EQ(service.Calls().size(), 1u);
    EXPECT_EQ(service.Calls().front().summary, "Tamble Downloader");
    EXPECT_EQ(service.Calls().front().body, "1 of 2 saved, 1 failed");
    // 41 is the first notification's id on this private bus, as in the test above.
    service.InvokeAction(41, QStringLiteral("open-folder"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !openedFolders.isEmpty(); }, 10000));
    EXPECT_EQ(openedFolders, QStringList{QUrl::fromLocalFile(output.path()).toString()});

    // Watched to its end in the window: nothing is sent.
    ShowDialog();
    // The spies start after ShowDialog, so only the second queue is counted.
    QSignalSpy shown(&Notifier(), &DesktopNotifier::shown);
    QSignalSpy notShown(&Notifier(), &DesktopNotifier::notShown);
    dlg->Enqueue({clip});
    ASSERT_TRUE(WaitForJobEnd());
    // 300 ms without shown is taken as nothing sent, and an empty notShown shows that no send was
    // even tried.
    EXPECT_FALSE(shown.wait(300));
    EXPECT_TRUE(notShown.isEmpty());
    EXPECT_EQ(service.Calls().size(), 1u);
}

}  // namespace
