#include "download/InputFetcher.h"

#include "convert/ConverterLoader.h"
#include "download/AviName.h"
#include "download/EarlyConversion.h"
#include "download/FreshFormat.h"
#include "download/PlainFormats.h"
#include "download/StatusText.h"
#include "download/StreamCheck.h"
#include "fetch/FetcherFor.h"
#include "fetch/PiecesDownload.h"
#include "fetch/StreamTransfer.h"
#include "inputs/DirectLink.h"
#include "inputs/LocalInput.h"
#include "keep/KeptJob.h"
#include "platform/Errors.h"
#include "platform/HttpSession.h"
#include "resolve/PageError.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace {

const QString kVideoStream = QStringLiteral("the video stream");
const QString kKeptRole = QStringLiteral("stream");
// How often a kept job's record follows yt-dlp's pieces.
constexpr qint64 kPiecesRecordMs = 250;

// The figure goes up only: a file that starts again holds it until its new
// bytes pass it. Either of two threads may raise it.
void Raise(std::atomic<quint64>& figure, quint64 value)
{
    quint64 now = figure.load();
    while (value > now && !figure.compare_exchange_weak(now, value)) {
    }
}

}  // namespace

InputFetcher::InputFetcher(HttpSession& session, JobFiles& files, JobProgress& progress, const JobSettings& settings,
                           QString folder, OutputFor outputFor, OptionsFor optionsFor, const std::atomic<bool>& stop)
    : m_session(session),
      m_files(files),
      m_progress(progress),
      m_figures(progress.Figures()),
      m_settings(settings),
      m_folder(std::move(folder)),
      m_outputFor(std::move(outputFor)),
      m_optionsFor(std::move(optionsFor)),
      m_stop(stop)
{
}

InputFetcher::~InputFetcher()
{
    // Its reader goes before the stream file can.
    m_early.reset();
}

std::variant<InputOnDisk, NotAVideo> InputFetcher::FetchStream(const FetchTarget& target, qint64 pieceBytes,
                                                              const StreamTransfer::Renewal& renewal,
                                                              const QString& keptAs)
{
    const QString source = keptAs.isEmpty() ? target.streamUrl : keptAs;
    VideoName name = target.name;
    KeptStreamFile* file = nullptr;
    const bool holdFigure = static_cast<bool>(renewal);
    StreamTransfer transfer(m_session, kStreamChunk, [&](quint64 onDisk) {
        StreamOnDisk(onDisk, holdFigure);
        if (file)
            file->OnDisk(transfer.Point());
    });
    transfer.SetPieceBytes(pieceBytes);
    transfer.SetRenewal(renewal);
    HttpAnswer answer;
    const KeptJob* kept = m_files.Kept();
    if (kept && kept->Stream(kKeptRole, source).point.bytes > 0) {
        // An earlier run's bytes: proved a video then, only the rest is asked for.
        file = &BeginStream(name, target.origin, source);
        transfer.ResumeFrom(file->Resumed());
        m_figures.downloaded = file->Resumed().bytes;
        TellContinuing(file->Resumed().bytes);
        answer = transfer.Run(file->File(), target.streamUrl, kVideoStream, target.headers);
    } else if (target.mustProve) {
        // Only an answer that proves a video gets a file; its own name for
        // the file may be better than the link's.
        const StreamTransfer::Judged judged =
            transfer.RunJudged(target.streamUrl, kVideoStream, target.headers, [&](const HttpAnswer& head) -> TempFile& {
                if (const QString named = DispositionName(head.contentDisposition); !named.isEmpty())
                    name = {named, NameRule::AnyScript};
                file = &BeginStream(name, target.origin, source);
                return file->File();
            });
        if (!judged.verdict.IsVideo())
            return NotAVideo{judged.verdict.note, judged.verdict.kind == ProbeVerdict::Kind::Unreachable};
        answer = judged.answer;
    } else {
        file = &BeginStream(name, target.origin, source);
        answer = transfer.Run(file->File(), target.streamUrl, kVideoStream, target.headers);
    }
    EndStream(answer);
    InputOnDisk fetched(m_files.StreamPath(), name, target.origin);
    fetched.early = std::move(m_early);
    return fetched;
}

InputOnDisk InputFetcher::FetchPageVideo(const ResolvedInput& page)
{
    const VideoName name{page.video.title, NameRule::AnyScript};
    const QList<PageFormat>& formats = page.video.formats;
    const FreshFormat fresh = AskAgainFor(page, m_stop);
    if (formats.size() == 1 && FetcherFor(formats.front()) == Fetcher::Stream) {
        // One file over http(s): converted as it arrives.
        FetchTarget target;
        target.streamUrl = formats.front().address;
        target.headers = StreamHeaders(formats.front().headers);
        target.name = name;
        target.origin = InputOrigin::Other;
        return std::get<InputOnDisk>(FetchStream(target, formats.front().chunkSize,
                                                 RenewalFor(fresh, formats.front()), KeptSource(formats.front())));
    }
    BeginDownload();
    if (const KeptJob* kept = m_files.Kept()) {
        quint64 bytes = 0;
        for (const PageFormat& format : formats)
            bytes += kept->Stream(KeptRole(format), KeptSource(format)).point.bytes;
        TellContinuing(bytes);
    }
    QStringList paths;
    const bool plainPair = formats.size() == 2 && FetcherFor(formats[0]) == Fetcher::Stream &&
                           FetcherFor(formats[1]) == Fetcher::Stream;
    if (plainPair) {
        // Made here: the job's folder is made on first use, on this thread.
        const PlainFilesPlace folder = PlainFilesHome();
        const quint64 before = m_figures.downloaded;
        paths = FetchPlainPair(
            m_session, folder, formats[0], formats[1], m_stop,
            [this, before](quint64 both) { Raise(m_figures.downloaded, before + both); }, fresh);
    } else {
        // Each file on its own into the job's folder, the picture first,
        // then the sound.
        for (const PageFormat& format : formats) {
            StopIfAsked();
            paths << (FetcherFor(format) == Fetcher::Stream ? FetchOne(format, fresh) : FetchPieces(page, format));
        }
    }
    InputOnDisk fetched(paths.front(), name, InputOrigin::Other);
    if (paths.size() > 1)
        fetched.audioPath = paths.at(1);
    return fetched;
}

QString InputFetcher::FetchOne(const PageFormat& format, const FreshFormat& fresh)
{
    const quint64 before = m_figures.downloaded;
    return FetchPlainFormat(
        m_session, PlainFilesHome(), format,
        [this, before](quint64 onDisk) { Raise(m_figures.downloaded, before + onDisk); }, fresh);
}

QString InputFetcher::FetchPieces(const ResolvedInput& page, const PageFormat& format)
{
    const quint64 before = m_figures.downloaded;
    // yt-dlp's transfers stall by our own rule's window.
    PiecesLimits limits;
    limits.stall = std::chrono::seconds(m_settings.stall.windowSeconds);
    // A kept job's pieces stay in a folder of its own, where a later run's
    // yt-dlp goes on from its part files; the record says how far it got.
    KeptJob* kept = m_files.Kept();
    std::optional<KeptStream> record;
    if (kept) {
        record = kept->Stream(KeptRole(format), KeptSource(format));
        const QString folder = KeptRole(format) + QStringLiteral(".pieces");
        if (record->file != folder) {
            // Not this format's pieces: whatever an earlier run left goes.
            record->file = folder;
            record->point = {};
            QDir(kept->PathOf(*record)).removeRecursively();
        }
        kept->Record(*record);
    }
    const QString folder = kept ? kept->PathOf(*record) : m_files.Folder();
    QElapsedTimer sinceRecord;
    sinceRecord.start();
    const auto onProgress = [&, before](const PiecesProgress& progress) {
        // Bytes, else the share of the estimate its fragments make.
        quint64 bytes = progress.bytes;
        if (bytes == 0 && progress.fragments > 0)
            bytes = progress.estimate * static_cast<quint64>(progress.fragment) / static_cast<quint64>(progress.fragments);
        m_figures.downloaded = before + bytes;
        if (record && bytes > record->point.bytes && sinceRecord.elapsed() >= kPiecesRecordMs) {
            record->point.bytes = bytes;
            kept->Record(*record);
            sinceRecord.restart();
        }
    };
    const PiecesDownload got = DownloadPieces(page.extractor, page.video.infoJson, format.formatId, folder, m_stop,
                                              onProgress, limits, kept ? folder : QString());
    switch (got.kind) {
    case PiecesDownload::Kind::Done: {
        const auto size = static_cast<quint64>(QFileInfo(got.path).size());
        m_figures.downloaded = before + size;
        if (record) {
            // Whole: a later run's yt-dlp finds the file as it is.
            record->point.bytes = size;
            kept->Record(*record);
        }
        return got.path;
    }
    case PiecesDownload::Kind::Aborted:
        throw StopRequested();
    case PiecesDownload::Kind::Stalled:
        throw InternetError(got.reason.toStdString());
    case PiecesDownload::Kind::Failed:
        break;
    }
    throw PageError(got.reason, {});
}

PlainFilesPlace InputFetcher::PlainFilesHome()
{
    // A kept job's files go into its own folder; the job's temporary folder
    // is made only when there is none.
    return m_files.Kept() ? PlainFilesPlace{m_files.Kept(), {}} : PlainFilesPlace{nullptr, m_files.Folder()};
}

void InputFetcher::BeginDownload()
{
    // A folder that cannot take the AVI fails now, not after the download.
    CheckOutputFolder(m_folder);
    m_figures.downloaded = 0;
    m_progress.Begin(JobStage::Downloading);
    // The converter loads on another core while the stream arrives.
    PreloadConverter();
}

KeptStreamFile& InputFetcher::BeginStream(VideoName& name, InputOrigin origin, const QString& source)
{
    BeginDownload();
    KeptStreamFile& file = m_files.NewStream(source);
    // The name an earlier run's answer gave, else this one's for a later run.
    if (!file.KeptName().isEmpty())
        name = {file.KeptName(), NameRule::AnyScript};
    else if (name.rule == NameRule::AnyScript)
        file.SetName(name.text);
    const QString output = m_outputFor(name);
    // Left to the conversion after the download, which says why it cannot.
    if (SameFile(file.Path(), output))
        return file;
    m_figures.progress = 0;
    m_early = std::make_unique<EarlyConversion>(QFile::encodeName(file.Path()), QFile::encodeName(output),
                                                m_optionsFor(origin), &m_figures.progress, &m_stop);
    return file;
}

void InputFetcher::StreamOnDisk(quint64 bytes, bool holdFigure)
{
    if (holdFigure)
        Raise(m_figures.downloaded, bytes);
    else
        m_figures.downloaded = bytes;
    if (m_early)
        m_early->OnDisk(bytes);
}

void InputFetcher::EndStream(const HttpAnswer& answer)
{
    m_files.CloseStream();
    CheckStream(answer, m_figures.downloaded, kMinStreamBytes, kVideoStream);
    if (m_early)
        m_early->Finish();
}

void InputFetcher::TellContinuing(quint64 bytes) const
{
    if (bytes > 0 && m_progress.Told().told)
        m_progress.Told().told(QStringLiteral("Continuing from %1").arg(DownloadFigure(bytes)));
}

void InputFetcher::StopIfAsked() const
{
    if (m_stop.load())
        throw StopRequested();
}
