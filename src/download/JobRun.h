#pragma once

#include "convert/ConvertToAvi.h"
#include "download/JobOutcome.h"
#include "download/JobRequest.h"
#include "extractor/ExtractorProgram.h"
#include "extractor/PageVideo.h"
#include "inputs/InputAnswer.h"
#include "platform/HttpSession.h"
#include "platform/TempFile.h"

#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

class EarlyConversion;

// A running job's figures, written by its worker and read by any thread's
// timer (relaxed: a stale value only shows an older figure).
struct LiveFigures {
    std::atomic<JobStage> stage{JobStage::Idle};
    std::atomic<quint64> downloaded{0};
    std::atomic<int> progress{0};
};

// One job from the typed address to the AVI file, on the worker's stack:
// recognise the input, fetch it, convert it; each step hands the next a
// value, and Run() turns the last into the job's outcome.
class JobRun {
public:
    // Told when a stage begins; outputPath is the AVI's for Converting.
    using StageBegan = std::function<void(JobStage stage, const QString& outputPath)>;

    static constexpr std::size_t kStreamChunk = 28672;
    static constexpr quint64 kMinStreamBytes = 12;

    JobRun(HttpSession& session, LiveFigures& figures, StageBegan stageBegan);
    ~JobRun();
    JobRun(const JobRun&) = delete;
    JobRun& operator=(const JobRun&) = delete;

    // The request must outlive the call.
    JobOutcome Run(const JobRequest& request);

private:
    // The input on disk, ready for the converter, or why there is none.
    struct Fetched {
        // Empty when the answer proved no video: the search follows.
        QString path;
        QString fileName;
        InputOrigin origin = InputOrigin::Other;
        // No video: why, for the log before the search; often empty.
        QString note;
        // No video because the address could not be reached at all.
        bool unreachable = false;
        // No video: the page holds several, each for a job of its own.
        QList<PageItem> videos;
        // The sound, when it came apart from the picture in path.
        QString audioPath;

        static Fetched Video(QString path, QString fileName, InputOrigin origin)
        {
            Fetched video;
            video.path = std::move(path);
            video.fileName = std::move(fileName);
            video.origin = origin;
            return video;
        }
        bool IsVideo() const { return !path.isEmpty(); }
    };

    Fetched Fetch(const FetchTarget& target);
    // yt-dlp finds the video on the typed page, and the job downloads it.
    // note is kept when yt-dlp finds nothing.
    Fetched FetchFromPage(const QString& note);
    Fetched Download(const FetchTarget& target);
    // A page's formats other than one plain file: each fetched on its own
    // into the job's folder, the picture first.
    Fetched FetchFormats(const ExtractorProgram& program, const PageVideo& video, const QString& fileName);
    QString FetchPlain(const PageFormat& format);
    QString FetchPieces(const ExtractorProgram& program, const PageVideo& video, const PageFormat& format);
    Fetched Probe(const FetchTarget& target);
    // The folder checked, the "Downloading" stage, the converter loading.
    void BeginDownload();
    // That, the temp file and the conversion that may start while the
    // stream arrives.
    void BeginStream(const QString& fileName, InputOrigin origin);
    // The temp file holds bytes: the figure and the early conversion follow.
    void StreamOnDisk(quint64 bytes);
    void EndStream(const HttpAnswer& answer);
    // An error page, or too few bytes to be a video, is no stream: nothing
    // of the job's is kept.
    void CheckStream(const HttpAnswer& answer, quint64 bytes, const QString& subject);
    void Convert(const Fetched& input, JobOutcome& outcome);
    void Search(const QString& note, JobOutcome& outcome);

    // The AVI's path: a name an earlier job of the run wrote gets a number.
    QString OutputFor(const QString& fileName) const;
    ConvertOptions Options(InputOrigin origin) const;
    void Begin(JobStage stage, const QString& outputPath = {});
    void StopIfAborted() const;
    void DiscardTempFile();

    HttpSession& m_session;
    LiveFigures& m_figures;
    StageBegan m_stageBegan;

    // The running request's; null between jobs.
    const JobRequest* m_request = nullptr;
    JobStage m_reached = JobStage::Idle;
    std::unique_ptr<TempFile> m_tempFile;
    // The temp file's path, kept after it is closed until it is removed.
    QString m_tempPath;
    // The conversion that may start while the stream downloads; reset (and
    // its thread joined) before the temp file goes.
    std::unique_ptr<EarlyConversion> m_early;
    // A video fetched as several files or by yt-dlp: all of them, in a
    // folder that goes with the job (or is kept after a failed conversion).
    std::unique_ptr<QTemporaryDir> m_parts;
};
