#pragma once

#include "download/Downloader.h"
#include "support/SiteServer.h"
#include "support/StatusRecorder.h"
#include "support/TempDirEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QMutex>
#include <QStringList>
#include <QTemporaryDir>

#include <vector>

// A whole job against the loopback server, with its own temp and output
// folders, a recorder in the window's place and a recorded browser.
class JobTest : public ::testing::Test {
protected:
    using Messages = std::vector<StatusRecorder::Message>;

    JobTest()
    {
        EnsureCoreApplication();
        job.m_hwnd = &recorder;
        job.SetOpenUrl([this](const QString& url) {
            QMutexLocker lock(&openedMutex);
            opened << url;
        });
    }

    // Runs one job to its end and returns the messages it posted.
    Messages RunJob(const QString& typed)
    {
        const std::size_t before = recorder.Messages().size();
        job.Start(typed, output.path());
        EXPECT_TRUE(recorder.WaitForIdle());
        job.Wait();
        return Messages(recorder.Messages().begin() + static_cast<std::ptrdiff_t>(before),
                        recorder.Messages().end());
    }

    QStringList TempFiles() const { return QDir(temp.path()).entryList(QDir::Files | QDir::Hidden); }
    QStringList OutputFiles() const { return QDir(output.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir temp;
    QTemporaryDir output;
    QTemporaryDir fixtures;
    TempDirEnvironment tmpdir{temp.path()};
    SiteServer server;
    ProxyEnvironment proxy{server.ProxyUrl()};
    StatusRecorder recorder;
    QMutex openedMutex;
    QStringList opened;
    CDownloader job;
};
