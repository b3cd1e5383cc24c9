// The program's start and end: the output folder read at start, shown, and
// stored at exit however the window closed.
#include "app/TambleApplication.h"
#include "platform/ProgramSettings.h"
#include "support/SiteServer.h"
#include "ui/FolderChooser.h"
#include "ui/MainWindow.h"
#include "ui/WindowParts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Sets an environment variable for the lifetime of the object.
class ScopedEnv {
public:
    // Records whether the variable was set, as well as its value, because qgetenv gives an empty
    // array both for an unset variable and for one set to empty.
    ScopedEnv(const char* name, const QByteArray& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        // Restores the exact earlier state: a variable that was unset before is removed again
        // rather than left set to an empty value.
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// Calls `act` once on the first modal dialog of type T that shows.
template <typename T>
void WhenShown(std::function<void(T&)> act)
{
    // The dialog's own modal loop blocks the code that opened it, so only a timer polled from the
    // event loop every 10 ms can reach the dialog; parenting to the application keeps the timer
    // alive after WhenShown returns.
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            // Stopping before act runs means act is called once; deleteLater defers freeing the
            // timer because this lambda is running from that timer's own signal.
            poll->deleteLater();
            poll->stop();
            act(*dialog);
        }
    });
    poll->start(10);
}

class AppTest : public ::testing::Test {
protected:
    AppTest()
    {
        // User-scope native settings go to the temporary config directory, so each test starts
        // with nothing stored, and Stored() reads back only what this test wrote.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
        // The chooser tests select this folder, so it exists beforehand.
        QDir().mkpath(chosen);
    }

    // The cast holds because the test program's main creates a TambleApplication before any test
    // runs.
    TambleApplication& App() { return *static_cast<TambleApplication*>(qApp); }

    // One run of the program; `act` gets the window once it shows and must close it.
    void RunProgram(std::function<void(MainWindow&)> act)
    {
        bool timedOut = false;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        // After 30 s it records the timeout and rejects every open top-level dialog, ending any
        // modal loop left waiting; the failure is reported once exec returns.
        QObject::connect(&watchdog, &QTimer::timeout, [&timedOut] {
            timedOut = true;
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QDialog*>(widget))
                    dialog->reject();
        });
        watchdog.start(30000);
        // As main runs it.
        MainWindow window(App().LoadOutputFolder());
        App().Attach(window);
        window.show();
        // A zero timer queues act to run inside exec's loop, where the modal chooser and the close
        // that ends the run can be processed.
        QTimer::singleShot(0, &window, [&window, &act] { act(window); });
        TambleApplication::exec();
        EXPECT_FALSE(timedOut) << "the window did not close";
    }

    QString Stored() const
    {
        // A new QSettings on each call re-reads the stored values under organisation and
        // application "tamble" and the key settings/Path.
        const QSettings settings(QStringLiteral("tamble"), QStringLiteral("tamble"));
        return settings.value(QStringLiteral("settings/Path")).toString();
    }

    // True sends Escape to the window; false clicks its close button, so the parameterised tests
    // cover both ways of closing.
    static void Close(MainWindow& window, bool byEscape)
    {
        if (byEscape)
            QTest::keyClick(&window, Qt::Key_Escape);
        else
            QTest::mouseClick(&CloseButton(window), Qt::LeftButton);
    }

    QTemporaryDir config;
    QTemporaryDir home;
    QTemporaryDir folders;
    QString chosen = folders.filePath(QStringLiteral("chosen"));
    // The version checker asks the loopback server, which knows nothing.
    SiteServer server;
    // Declared after server because members are initialised in declaration order and this needs
    // the server's proxy URL.
    ProxyEnvironment proxy{server.ProxyUrl()};
};

TEST_F(AppTest, FirstStartShowsTheDocumentsFolderAndStoresIt)
{
    // HOME and XDG_CONFIG_HOME point into an empty directory, so nothing is stored and the program
    // falls back to Documents under that home, creating and storing it.
    ScopedEnv homeEnv("HOME", QFile::encodeName(home.path()));
    ScopedEnv xdg("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(".config")));
    const QString documents = home.filePath(QStringLiteral("Documents"));

    QString shown;
    RunProgram([&](MainWindow& window) {
        shown = FolderBox(window).text();
        Close(window, true);
    });
    EXPECT_EQ(shown, documents);
    EXPECT_TRUE(QDir(documents).exists());
    EXPECT_EQ(Stored(), documents);
}

class AppCloseTest : public AppTest, public ::testing::WithParamInterface<bool> {};

TEST_P(AppCloseTest, ChosenFolderIsStoredAndReadBack)
{
    // A different folder is stored first, so picking chosen is a real change.
    ProgramSettings::SetOutputFolder(folders.path());
    QString picked;
    RunProgram([&](MainWindow& window) {
        // Registered before the click, because the click does not return until the modal chooser
        // is closed, which this callback does by accepting it.
        WhenShown<FolderChooser>([&](FolderChooser& chooser) {
            chooser.SetPath(chosen);
            chooser.accept();
            // The expected value is what the chooser reports after accept, not the chosen string
            // itself.
            picked = chooser.GetPath();
        });
        QTest::mouseClick(&SelectFolderButton(window), Qt::LeftButton);
        EXPECT_EQ(FolderBox(window).text(), picked);
        // Stored at once, so a crash or a kill loses nothing.
        EXPECT_EQ(Stored(), picked);
        Close(window, GetParam());
    });
    ASSERT_FALSE(picked.isEmpty());
    EXPECT_EQ(Stored(), picked);

    // Next start shows it.
    QString shown;
    RunProgram([&](MainWindow& window) {
        shown = FolderBox(window).text();
        // The second run closes the other way, so each parameter value exercises both Escape and
        // the close button.
        Close(window, !GetParam());
    });
    EXPECT_EQ(shown, picked);
    // The application object lives across both runs, so this is the folder it loaded on the second
    // start.
    EXPECT_EQ(App().OutputFolder(), picked);
}

INSTANTIATE_TEST_SUITE_P(ByEscapeOrCloseButton, AppCloseTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Escape" : "CloseButton"; });

TEST_F(AppTest, CancelledChooserChangesNothing)
{
    ProgramSettings::SetOutputFolder(folders.path());
    RunProgram([&](MainWindow& window) {
        WhenShown<FolderChooser>([&](FolderChooser& chooser) {
            chooser.SetPath(chosen);
            chooser.reject();
        });
        QTest::mouseClick(&SelectFolderButton(window), Qt::LeftButton);
        EXPECT_EQ(FolderBox(window).text(), folders.path());
        Close(window, true);
    });
    EXPECT_EQ(Stored(), folders.path());
}

TEST_F(AppTest, DeletedFolderIsStillShownAndKept)
{
    ProgramSettings::SetOutputFolder(chosen);
    // The stored folder no longer exists at start, yet it is expected to be shown and stored
    // unchanged rather than replaced.
    ASSERT_TRUE(QDir(chosen).removeRecursively());
    QString shown;
    RunProgram([&](MainWindow& window) {
        shown = FolderBox(window).text();
        Close(window, false);
    });
    EXPECT_EQ(shown, chosen);
    EXPECT_EQ(Stored(), chosen);
}

// The command-line program reads the window program's folder.
TEST_F(AppTest, OneStoredFolderForBothPrograms)
{
    ProgramSettings::SetOutputFolder(chosen);
    EXPECT_EQ(ProgramSettings::OutputFolder(), chosen);
    const QSettings file(QStringLiteral("tamble"), QStringLiteral("tamble"));
    // The file lies under the fixture's config directory, so the single setPath call covers both
    // programs' settings.
    EXPECT_EQ(file.fileName(), config.filePath(QStringLiteral("tamble/tamble.conf")));
}

}  // namespace
