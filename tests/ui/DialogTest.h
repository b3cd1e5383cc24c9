#pragma once

#include "support/JobSite.h"
#include "support/KeptFiles.h"
#include "support/SiteServer.h"
#include "support/TempDirEnvironment.h"
#include "ui/DesktopNotifier.h"
#include "ui/MainWindow.h"
#include "ui/WindowParts.h"
#include "update/UpdateSettings.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The main window over the loopback site server, with its own temp and
// output folders and a recorded browser.
class DialogTest : public ::testing::Test, protected JobSite {
protected:
    static inline const QString kBanner = QStringLiteral("Tamble Downloader\nVersion 1.0\n");

    // What a window keeps for its next start stays with its test.
    DialogTest()
    {
        QDir(DefaultStateFolder()).removeRecursively();
        OpenDialog();
    }
    ~DialogTest() override
    {
        dlg.reset();
        QDir(DefaultStateFolder()).removeRecursively();
    }

    // A job's stream files: in the temporary-files folder, or kept for the
    // next start.
    QStringList StreamFiles() const { return TempFiles() + KeptStreamFiles(DefaultStateFolder()); }

    // A new window in place of the current one.
    void OpenDialog()
    {
        dlg.reset();
        dlg = std::make_unique<MainWindow>(folder);
        dlg->SetOpenUrl([this](const QString& url) { opened << url; });
        // No test reaches the desktop of whoever runs it. A connection
        // without a name is never connected and starts no D-Bus thread,
        // whose teardown at exit leaks now and then.
        if (auto* notifier = dlg->findChild<DesktopNotifier*>(QStringLiteral("notifier")))
            notifier->SetBus(QDBusConnection(QString()));
    }

    void ShowDialog()
    {
        dlg->show();
        dlg->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    }

    // Drags data over the address box and drops it there, as a file
    // manager or a browser does.
    void Drop(const QMimeData& data)
    {
        const QPoint at = LinkBox(*dlg).geometry().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(dlg.get(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(dlg.get(), &drop);
    }

    // The window's news checker, to hand it an answer as if it had arrived.
    NewsChecker& News() const
    {
        auto* news = dlg->findChild<NewsChecker*>();
        EXPECT_NE(news, nullptr);
        return *news;
    }

    // The window's job, to send its signals as if it ran.
    DownloadJob& Job() const
    {
        auto* job = dlg->findChild<DownloadJob*>();
        EXPECT_NE(job, nullptr);
        return *job;
    }

    // The log's text after the banner.
    QString Entry() const
    {
        const QString text = Log(*dlg).toPlainText();
        EXPECT_TRUE(text.startsWith(kBanner)) << text.toStdString();
        return text.mid(kBanner.size());
    }

    // The window's queue of addresses.
    JobQueue& Queue() const
    {
        auto* queue = dlg->findChild<JobQueue*>(QStringLiteral("queue"));
        EXPECT_NE(queue, nullptr);
        return *queue;
    }

    // Runs the event loop until the queue's last job has ended; false after
    // a minute.
    bool WaitForJobEnd()
    {
        return QTest::qWaitFor([this] { return !Queue().Running(); }, 60000);
    }

    QString folder = output.path();
    QStringList opened;
    std::unique_ptr<MainWindow> dlg;
};
