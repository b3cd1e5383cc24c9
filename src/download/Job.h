#pragma once

#include "convert/ConvertToAvi.h"
#include "download/JobFiles.h"
#include "download/JobOutcome.h"
#include "download/JobProgress.h"
#include "download/JobRequest.h"
#include "download/JobSettings.h"
#include "keep/KeptJob.h"
#include "resolve/ResolveInput.h"

#include <QString>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

class HttpSession;
class PageFetcher;
struct InputOnDisk;

// One job, from the typed text to the AVI file: it resolves the text into
// one value, fetches that into files of its own, converts them, and hands
// back its outcome once. Stop() may come from any thread at any time; the
// job then ends as stopped, leaving nothing behind.
class Job {
public:
    Job(JobRequest request, JobSettings settings);
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    const JobRequest& Request() const { return m_request; }
    const JobSettings& Settings() const { return m_settings; }
    // AVI files that earlier jobs of the run wrote; before Run.
    void SetWrittenBefore(QStringList written) { m_request.writtenBefore = std::move(written); }

    // Runs the job on the calling thread; once.
    JobOutcome Run(LiveFigures& figures, JobProgress::Listeners listeners);

    // Stops the transfer, yt-dlp or the conversion at once, and every step
    // after it. Safe from any thread and from a signal handler.
    void Stop() noexcept { m_stop.store(true); }
    // Stops as Stop() does, but keeps the input fetched so far for a later
    // run when the settings name a state folder (a close, a signal).
    void Suspend() noexcept
    {
        m_suspend.store(true);
        m_stop.store(true);
    }
    bool StopAsked() const noexcept { return m_stop.load(); }

    // The jobs of the videos this job listed on its page: one each, in the
    // page's order, with the same folder and settings.
    std::vector<std::shared_ptr<Job>> VideoJobs(const JobOutcome& outcome) const;

private:
    // Resolve, then fetch, then convert.
    JobOutcome Through(ResolvedInput input, HttpSession& session, PageFetcher& pages, JobProgress& progress);
    // Then the subtitles beside the AVI, when the settings ask for them.
    JobOutcome Convert(InputOnDisk input, HttpSession& session, JobProgress& progress);
    JobOutcome Ended(JobOutcome outcome, const JobProgress& progress);
    // The kept job for this one, locked; none when nothing is kept.
    void OpenKept(const JobProgress& progress);
    // What stays of the input once the job has ended.
    void SettleFiles(JobOutcome& outcome);

    ResolveRequest Resolving(HttpSession& session, const JobProgress& progress) const;
    QString OutputFor(const VideoName& name) const;
    ConvertOptions Options(InputOrigin origin) const;
    void StopIfAsked() const;

    JobRequest m_request;
    const JobSettings m_settings;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_suspend{false};
    LiveFigures* m_figures = nullptr;
    // Before the files, which drop what it keeps.
    std::unique_ptr<KeptJob> m_kept;
    JobFiles m_files;
};
