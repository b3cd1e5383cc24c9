#pragma once

#include "download/JobOutcome.h"
#include "download/SiteFindings.h"
#include "download/ConvertToAvi.h"
#include "download/JobStatus.h"
#include "platform/HttpSession.h"
#include "platform/OpenUrl.h"
#include "platform/TempFile.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <thread>

// One download job at a time: recognise the site, fetch the page, download
// the stream into a temp file, convert it into an AVI file. Runs on a worker
// thread; its stage changes and its outcome reach the receivers' threads as
// queued signals.
class EarlyConversion;

class DownloadJob : public QObject, public HttpSession {
    Q_OBJECT
public:
    static constexpr int kBufferSize = 1048576;
    static constexpr int kStreamChunk = 28672;
    static constexpr quint64 kMinStreamBytes = 12;
    // Longest output file name, in bytes: what the file system allows. The
    // converter's temporary output name is a short hidden one of its own.
    static constexpr int kMaxFileNameBytes = 255;

    DownloadJob();
    // Stops a running job (transfer or conversion aborted, temp file removed)
    // and waits for its thread.
    ~DownloadJob() override;

    // Starts a job on a new worker thread. Call only between jobs.
    void Start(const QString& url, const QString& folder);
    // Abort() (inherited) stops the running transfer or conversion at once;
    // the job then ends with an error.
    // Waits for the worker of the last job to end.
    void Wait();

    // Opens the search address when no site recognises the typed address.
    void SetOpenUrl(OpenUrlFunction openUrl) { m_openUrl = std::move(openUrl); }
    // What the AVI must suit; for the jobs started after the call.
    void SetProfile(ConvertProfile profile) { m_profile = profile; }

    // The search address for a typed text.
    static QString SearchUrl(const QString& typed);

    // The live figures, for a timer on any thread (relaxed atomics; a stale
    // value only shows an older figure).
    JobStage Stage() const { return m_stage.load(std::memory_order_relaxed); }
    quint64 Downloaded() const { return m_downloaded.load(std::memory_order_relaxed); }
    int Progress() const { return m_progress.load(std::memory_order_relaxed); }
    JobFigures Figures() const { return {Stage(), Downloaded(), Progress()}; }
    // The last job's outcome; read it after Wait() or once finished() arrived.
    const JobOutcome& Outcome() const { return m_outcome; }

    // What the input recognisers read and fill; reset by every job.
    SiteFindings& Findings() { return m_findings; }
    const SiteFindings& Findings() const { return m_findings; }

    // Page text and file names.
    void FetchPage();
    void MakeFileName();

    // Site extractors, in the order the job calls them.
    void ParseYouTube();
    void ParseGoogleVideo();
    void ParseMetaCafe();
    void ParseYouPorn();
    void ParsePornoTube();
    // Then, when no site took the address: a link to a media file, the
    // user's own file.
    void ParseDirectLink();
    void ParseLocalFile();

    // One job; runs on the worker thread.
    void Run();

signals:
    // A new stage began: GettingInfo, Downloading, Converting (outputPath is
    // then the AVI file's full path) or Searching.
    void stageChanged(JobStage stage, const QString& outputPath);
    // The job has ended; a new one may start.
    void finished(const JobOutcome& outcome);

private:
    void Post(JobStage stage);
    JobOutcome MakeOutcome() const;
    void SetStage(JobStage stage);
    // A web address nothing else took: asked for once, kept as the stream
    // when the answer is a video.
    void ProbeLink();
    // Whether a site took the typed address (and fetched its page).
    bool SiteTookTheAddress() const;
    void DownloadStream();
    void BeginStream();
    // Makes ready to convert the stream while it arrives.
    void PrepareEarlyConversion();
    ConvertOptions Options() const;
    void WriteStream(const char* data, std::size_t size);
    void EndStream(const HttpAnswer& answer);
    void ConvertStream();
    void Search();
    void CreateTempFile();
    void DiscardTempFile();

    SiteFindings m_findings;
    std::unique_ptr<char[]> m_buffer;
    QString m_allowedChars;
    std::atomic<JobStage> m_stage{JobStage::Idle};
    // The worker's own, like everything below that is not atomic.
    JobError m_error = JobError::None;
    // The output folder; the full output path from the conversion on.
    QString m_folder;
    QString m_tempPath;
    std::atomic<quint64> m_downloaded{0};
    std::atomic<int> m_progress{0};
    std::unique_ptr<TempFile> m_tempFile;
    // The conversion that may start while the stream downloads; reset (and
    // its thread joined) before the temp file goes.
    std::unique_ptr<EarlyConversion> m_early;
    // Why the job failed, or a note on one that went through.
    QString m_outcomeText;
    // The last stage begun, for the outcome.
    JobStage m_reached = JobStage::Idle;
    JobOutcome m_outcome;

    OpenUrlFunction m_openUrl;
    ConvertProfile m_profile = ConvertProfile::Player;
    std::thread m_worker;
    // The input is on disk before the download step: the user's own file,
    // or a stream the probe kept.
    bool m_inputReady = false;
};

// The text between the first <tag> and the first </tag> after it; empty when
// either is missing.
QString ExtractTagText(const QString& text, const QString& tag);
