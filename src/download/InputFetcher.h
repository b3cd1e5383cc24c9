#pragma once

#include "convert/ConvertToAvi.h"
#include "download/FreshFormat.h"
#include "download/InputOnDisk.h"
#include "download/JobFiles.h"
#include "download/JobProgress.h"
#include "download/JobSettings.h"
#include "download/PlainFormats.h"
#include "fetch/StreamTransfer.h"
#include "inputs/InputAnswer.h"
#include "resolve/ResolvedInput.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <variant>

class HttpSession;

// A stream whose answer proved no video: resolving goes on past it.
struct NotAVideo {
    QString note;
    // The address could not be reached at all.
    bool unreachable = false;
};

// Puts a resolved input on disk, into the job's files: a stream by our own
// transfer (converted while it arrives when its container allows), a
// page's formats each by the fetcher its protocol needs.
class InputFetcher {
public:
    // The AVI's path for a video name, and the converter's options for an
    // origin: the job's to decide.
    using OutputFor = std::function<QString(const VideoName& name)>;
    using OptionsFor = std::function<ConvertOptions(InputOrigin origin)>;

    InputFetcher(HttpSession& session, JobFiles& files, JobProgress& progress, const JobSettings& settings,
                 QString folder, OutputFor outputFor, OptionsFor optionsFor, const std::atomic<bool>& stop);
    // Stops a conversion still reading a stream.
    ~InputFetcher();
    InputFetcher(const InputFetcher&) = delete;
    InputFetcher& operator=(const InputFetcher&) = delete;

    // A stream, proved a video first when the target says so; in bounded
    // ranges of at most pieceBytes when that is not 0; at fresh addresses
    // from renewal when its own expires (the figure then never goes back).
    // A kept job goes on from what an earlier run kept of the same keptAs
    // (else the address), without judging it again.
    std::variant<InputOnDisk, NotAVideo> FetchStream(const FetchTarget& target, qint64 pieceBytes = 0,
                                                     const StreamTransfer::Renewal& renewal = {},
                                                     const QString& keptAs = {});
    // A page's video: one plain file as a stream; picture and sound as two
    // plain files at the same time, each over its own connection (the
    // figure counts both; a failure of one is told after the other ends);
    // else each format on its own into the job's folder, the picture
    // first, then the sound. A plain file whose address expires goes on at
    // a fresh one that yt-dlp gives for the page again; the figure never
    // goes back, even when a file starts again.
    InputOnDisk FetchPageVideo(const ResolvedInput& page);

private:
    // One plain file over the job's session, the figure going on from
    // where it is.
    QString FetchOne(const PageFormat& format, const FreshFormat& fresh = {});
    QString FetchPieces(const ResolvedInput& page, const PageFormat& format);
    // Where a page's plain files go.
    PlainFilesPlace PlainFilesHome();
    // The folder checked, the "Downloading" stage, the converter loading.
    void BeginDownload();
    // That, the stream file and the conversion that may start while the
    // stream arrives.
    // name: the link's, replaced by the one an earlier run kept.
    KeptStreamFile& BeginStream(VideoName& name, InputOrigin origin, const QString& source);
    void StreamOnDisk(quint64 bytes, bool holdFigure = false);
    void EndStream(const HttpAnswer& answer);
    // "Continuing from 41.2M": what an earlier run kept goes on.
    void TellContinuing(quint64 bytes) const;
    void StopIfAsked() const;

    HttpSession& m_session;
    JobFiles& m_files;
    JobProgress& m_progress;
    LiveFigures& m_figures;
    const JobSettings& m_settings;
    const QString m_folder;
    OutputFor m_outputFor;
    OptionsFor m_optionsFor;
    const std::atomic<bool>& m_stop;
    std::unique_ptr<EarlyConversion> m_early;
};
