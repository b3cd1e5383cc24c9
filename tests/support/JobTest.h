#pragma once

#include "download/DownloadJob.h"
#include "support/JobSite.h"
#include "support/QuickRetries.h"
#include "support/SiteServer.h"
#include "support/StatusRecorder.h"
#include "support/TempDirEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QMutex>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

// Polls until done() holds; false after a minute, so a fault fails the test
// instead of hanging it.
inline bool WaitUntil(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A whole job against the loopback server, with its own temp and output
// folders, a recorder in the window's place and a recorded browser.
class JobTest : public ::testing::Test, protected JobSite {
protected:
    using Messages = std::vector<StatusRecorder::Message>;

    JobTest()
    {
        EnsureCoreApplication();
        recorder.Follow(job);
        // yt-dlp off unless a test is about it: it is slow, and they are not.
        JobSettings settings;
        settings.extractorProgram = QStringLiteral("off");
        settings.retries = QuickRetries();
        job.SetSettings(settings);
        // On the job's thread, before the recorder hears of the end.
        QObject::connect(&job, &DownloadJob::finished, [this](const JobOutcome& outcome) {
            if (outcome.searchUrl.isEmpty())
                return;
            QMutexLocker lock(&openedMutex);
            opened << outcome.searchUrl;
        });
    }

    // Runs one job to its end and returns the messages it posted.
    Messages RunJob(const QString& typed)
    {
        const std::size_t before = recorder.Messages().size();
        job.Start({typed, output.path()});
        EXPECT_TRUE(recorder.WaitForIdle());
        job.Wait();
        return Messages(recorder.Messages().begin() + static_cast<std::ptrdiff_t>(before),
                        recorder.Messages().end());
    }

    // [extractor] Program for the jobs started from now on: "off", empty for
    // yt-dlp from PATH, or a path.
    void SetExtractor(const QString& program)
    {
        JobSettings settings = job.Settings();
        settings.extractorProgram = program;
        job.SetSettings(settings);
    }
    void SetStallRule(HttpSession::StallRule stall)
    {
        JobSettings settings = job.Settings();
        settings.stall = stall;
        job.SetSettings(settings);
    }

    StatusRecorder recorder;
    QMutex openedMutex;
    QStringList opened;
    DownloadJob job;
};
