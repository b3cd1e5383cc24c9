#pragma once

#include "convert/ConvertToAvi.h"
#include "download/JobFiles.h"
#include "download/JobOutcome.h"
#include "download/JobRequest.h"
#include "download/JobSettings.h"
#include "inputs/InputAnswer.h"
#include "resolve/ResolveInput.h"
#include "resolve/ResolvedInput.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

class EarlyConversion;
class HttpSession;
class PageFetcher;

// A running job's figures, written by its worker and read by any thread's
// timer (relaxed: a stale value only shows an older figure).
struct LiveFigures {
    std::atomic<JobStage> stage{JobStage::Idle};
    std::atomic<quint64> downloaded{0};
    std::atomic<int> progress{0};
};

// One job, from the typed text to the AVI file: it resolves the text into
// one value, fetches that into files of its own, converts them, and hands
// back its outcome once. Stop() may come from any thread at any time; the
// job then ends as stopped, leaving nothing behind.
class Job {
public:
    // Told when a stage begins; outputPath is the AVI's for Converting.
    using StageBegan = std::function<void(JobStage stage, const QString& outputPath)>;

    static constexpr std::size_t kStreamChunk = 28672;
    static constexpr quint64 kMinStreamBytes = 12;

    Job(JobRequest request, JobSettings settings);
    ~Job();
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    const JobRequest& Request() const { return m_request; }
    const JobSettings& Settings() const { return m_settings; }
    // AVI files that earlier jobs of the run wrote; before Run.
    void SetWrittenBefore(QStringList written) { m_request.writtenBefore = std::move(written); }

    // Runs the job on the calling thread; once.
    JobOutcome Run(LiveFigures& figures, StageBegan stageBegan);

    // Stops the transfer, yt-dlp or the conversion at once, and every step
    // after it. Safe from any thread and from a signal handler.
    void Stop() noexcept { m_stop.store(true); }
    bool StopAsked() const noexcept { return m_stop.load(); }

    // The jobs of the videos this job listed on its page: one each, in the
    // page's order, with the same folder and settings.
    std::vector<std::shared_ptr<Job>> VideoJobs(const JobOutcome& outcome) const;

private:
    // The input on disk, ready for the converter.
    struct InputOnDisk {
        QString path;
        // The sound, when it came apart from the picture in path.
        QString audioPath;
        VideoName name;
        InputOrigin origin = InputOrigin::Other;
    };
    // A stream whose answer proved no video: the next step resolves on.
    struct NotAVideo {
        QString note;
        bool unreachable = false;
    };

    // Resolve, then fetch, then convert.
    JobOutcome Through(ResolvedInput input, PageFetcher& pages);
    JobOutcome Listed(const ResolvedInput& list);
    JobOutcome Searched(const ResolvedInput& search);
    JobOutcome Convert(const InputOnDisk& input);
    JobOutcome Ended(JobOutcome outcome);

    // Fetching (JobFetch.cpp).
    std::variant<InputOnDisk, NotAVideo> FetchStream(const FetchTarget& target);
    InputOnDisk FetchPageVideo(const ResolvedInput& page);
    QString FetchPlain(const PageFormat& format);
    QString FetchPieces(const ResolvedInput& page, const PageFormat& format);
    // The folder checked, the "Downloading" stage, the converter loading.
    void BeginDownload();
    // That, the stream file and the conversion that may start while the
    // stream arrives.
    TempFile& BeginStream(const VideoName& name, InputOrigin origin);
    void StreamOnDisk(quint64 bytes);
    void EndStream(const HttpAnswer& answer);

    ResolveRequest Resolving() const;
    QString OutputFor(const VideoName& name) const;
    ConvertOptions Options(InputOrigin origin) const;
    void Begin(JobStage stage, const QString& outputPath = {});
    void StopIfAsked() const;
    void Discard();

    JobRequest m_request;
    const JobSettings m_settings;
    std::atomic<bool> m_stop{false};

    // While Run runs.
    LiveFigures* m_figures = nullptr;
    StageBegan m_stageBegan;
    HttpSession* m_session = nullptr;
    JobStage m_reached = JobStage::Idle;
    JobFiles m_files;
    // The conversion that may start while the stream downloads; reset (and
    // its thread joined) before the files go.
    std::unique_ptr<EarlyConversion> m_early;
};
