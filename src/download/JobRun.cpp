#include "download/JobRun.h"

#include "convert/ConverterLoader.h"
#include "download/EarlyConversion.h"
#include "download/InputTable.h"
#include "download/OutputPath.h"
#include "download/SearchUrl.h"
#include "download/StreamTransfer.h"
#include "extractor/ExtractorProgram.h"
#include "extractor/PageExtraction.h"
#include "extractor/PiecesDownload.h"
#include "inputs/AviFileName.h"
#include "inputs/DirectLink.h"
#include "inputs/LocalInput.h"
#include "inputs/SessionPageFetcher.h"
#include "platform/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>
#include <utility>

namespace {

// A stream too short to be a video.
class ShortStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// yt-dlp could not read a page: its reason, and a note on its age.
class PageError : public std::runtime_error {
public:
    PageError(const QString& reason, QString note) : std::runtime_error(reason.toStdString()), m_note(std::move(note))
    {
    }
    const QString& Note() const { return m_note; }

private:
    QString m_note;
};

// The page's headers for its stream, without Accept-Encoding: the stream is
// written as it comes, never decoded.
QList<QByteArray> StreamHeaders(const QList<QByteArray>& pageHeaders)
{
    QList<QByteArray> headers;
    for (const QByteArray& header : pageHeaders) {
        if (!header.toLower().startsWith("accept-encoding:"))
            headers << header;
    }
    return headers;
}

}  // namespace

JobRun::JobRun(HttpSession& session, LiveFigures& figures, StageBegan stageBegan)
    : m_session(session), m_figures(figures), m_stageBegan(std::move(stageBegan))
{
}

JobRun::~JobRun()
{
    // Its reader goes before the file.
    m_early.reset();
}

JobOutcome JobRun::Run(const JobRequest& request)
{
    m_request = &request;
    JobOutcome outcome;
    m_figures.downloaded = 0;
    m_figures.progress = 0;
    Begin(JobStage::GettingInfo);
    // Abort() stops transfers and the conversion from inside; between the
    // steps the job looks itself, so no step starts after an abort.
    try {
        StopIfAborted();
        Fetched fetched;
        if (request.item.position > 0) {
            // One video of a page listed before: yt-dlp alone knows it.
            fetched = FetchFromPage({});
        } else {
            SessionPageFetcher pages(m_session, &m_figures.downloaded);
            const InputAnswer input = RecogniseInput(request.address, pages, m_session.AbortFlag());
            StopIfAborted();
            if (input.kind == InputAnswer::Kind::Fetch)
                fetched = Fetch(input.target);
            else
                fetched.note = input.note;
            // A page that a site took without finding its video, or that no
            // input explained: yt-dlp may know it. An address that could not
            // be reached at all is not asked again.
            if (!fetched.IsVideo() && !fetched.unreachable && IsWebAddress(request.address))
                fetched = FetchFromPage(fetched.note);
        }
        StopIfAborted();
        if (fetched.IsVideo()) {
            Convert(fetched, outcome);
        } else if (!fetched.videos.isEmpty()) {
            outcome.videos = fetched.videos;
            outcome.note = QStringLiteral("the page holds %1 videos; each is queued").arg(fetched.videos.size());
        } else {
            Search(fetched.note, outcome);
        }
    } catch (const PageError& e) {
        outcome.error = JobError::Other;
        outcome.reason = QString::fromStdString(e.what());
        outcome.note = e.Note();
    } catch (const ShortStreamError& e) {
        outcome.error = JobError::ShortStream;
        outcome.reason = QString::fromStdString(e.what());
    } catch (const InternetError& e) {
        outcome.error = JobError::Internet;
        outcome.reason = QString::fromStdString(e.what());
        DiscardTempFile();
    } catch (const std::exception& e) {
        outcome.error = JobError::Other;
        outcome.reason = QString::fromStdString(e.what());
        DiscardTempFile();
    } catch (...) {
        outcome.error = JobError::Other;
        outcome.reason = QStringLiteral("unexpected error");
        DiscardTempFile();
    }
    m_early.reset();
    // An aborted job leaves nothing behind, not even a stream kept for a
    // failed conversion.
    if (m_session.Aborted()) {
        DiscardTempFile();
        outcome.keptStream.clear();
    }
    outcome.reached = m_reached;
    outcome.bytes = m_figures.downloaded.load();
    outcome.permille = m_figures.progress.load();
    m_request = nullptr;
    return outcome;
}

JobRun::Fetched JobRun::Fetch(const FetchTarget& target)
{
    if (!target.localPath.isEmpty()) {
        // A folder that cannot take the AVI fails before anything is read.
        CheckOutputFolder(m_request->folder);
        return Fetched::Video(target.localPath, target.fileName, target.origin);
    }
    return target.mustProve ? Probe(target) : Download(target);
}

JobRun::Fetched JobRun::FetchFromPage(const QString& note)
{
    const ExtractorProgram program = ConfiguredExtractorProgram();
    const PageExtraction page = ExtractPageVideo(program, m_request->address, m_request->profile,
                                                 m_session.AbortFlag(), {}, m_request->item.position);
    Fetched none;
    none.note = note;
    switch (page.kind) {
    case PageExtraction::Kind::Found:
        break;
    case PageExtraction::Kind::NotInstalled:
        none.note = page.note;
        return none;
    case PageExtraction::Kind::Unsupported:
    case PageExtraction::Kind::Off:
        return none;
    case PageExtraction::Kind::Aborted:
        throw std::runtime_error("aborted");
    case PageExtraction::Kind::Several:
        for (const PageEntry& entry : page.entries)
            none.videos << PageItem{entry.title, entry.position};
        return none;
    case PageExtraction::Kind::Refused:
    case PageExtraction::Kind::Failed:
        throw PageError(page.reason, page.note);
    }
    const QString fileName = AviFileName(page.video.title, NameRule::AnyScript);
    const QList<PageFormat>& formats = page.video.formats;
    if (formats.size() != 1 || !formats.front().Plain())
        return FetchFormats(program, page.video, fileName);
    // One file over http(s): our own transfer, converted as it arrives.
    FetchTarget target;
    target.streamUrl = formats.front().address;
    target.headers = StreamHeaders(formats.front().headers);
    target.fileName = fileName;
    target.origin = InputOrigin::Other;
    return Download(target);
}

JobRun::Fetched JobRun::FetchFormats(const ExtractorProgram& program, const PageVideo& video,
                                     const QString& fileName)
{
    BeginDownload();
    m_parts = std::make_unique<QTemporaryDir>(QDir(QDir::tempPath()).filePath(QStringLiteral("tj-XXXXXX")));
    if (!m_parts->isValid())
        throw FileError("cannot create a temporary folder: " + m_parts->errorString().toStdString());
    QStringList paths;
    for (const PageFormat& format : video.formats) {
        StopIfAborted();
        paths << (format.Plain() ? FetchPlain(format) : FetchPieces(program, video, format));
    }
    Fetched fetched = Fetched::Video(paths.front(), fileName, InputOrigin::Other);
    // The picture first, then the sound.
    if (paths.size() > 1)
        fetched.audioPath = paths.at(1);
    return fetched;
}

QString JobRun::FetchPlain(const PageFormat& format)
{
    const quint64 before = m_figures.downloaded;
    TempFile file(QStringLiteral("tj"), m_parts->path());
    StreamTransfer transfer(m_session, kStreamChunk,
                            [this, before](quint64 onDisk) { m_figures.downloaded = before + onDisk; });
    const QString subject = format.hasVideo ? QStringLiteral("the video stream") : QStringLiteral("the sound stream");
    const HttpAnswer answer = transfer.Run(file, format.address, subject, StreamHeaders(format.headers));
    file.Close();
    CheckStream(answer, m_figures.downloaded - before, subject);
    return file.Path();
}

QString JobRun::FetchPieces(const ExtractorProgram& program, const PageVideo& video, const PageFormat& format)
{
    const quint64 before = m_figures.downloaded;
    // yt-dlp's transfers stall by our own rule's window.
    PiecesLimits limits;
    limits.stall = std::chrono::seconds(m_session.Stall().windowSeconds);
    const auto onProgress = [this, before](const PiecesProgress& progress) {
        // Bytes, else the share of the estimate its fragments make.
        quint64 bytes = progress.bytes;
        if (bytes == 0 && progress.fragments > 0)
            bytes = progress.estimate * static_cast<quint64>(progress.fragment) / static_cast<quint64>(progress.fragments);
        m_figures.downloaded = before + bytes;
    };
    const PiecesDownload got = DownloadPieces(program, video.infoJson, format.formatId, m_parts->path(),
                                              m_session.AbortFlag(), onProgress, limits);
    switch (got.kind) {
    case PiecesDownload::Kind::Done:
        m_figures.downloaded = before + static_cast<quint64>(QFileInfo(got.path).size());
        return got.path;
    case PiecesDownload::Kind::Aborted:
        throw std::runtime_error("aborted");
    case PiecesDownload::Kind::Stalled:
        throw InternetError(got.reason.toStdString());
    case PiecesDownload::Kind::Failed:
        break;
    }
    throw PageError(got.reason, {});
}

JobRun::Fetched JobRun::Download(const FetchTarget& target)
{
    BeginStream(target.fileName, target.origin);
    StreamTransfer transfer(m_session, kStreamChunk, [this](quint64 onDisk) { StreamOnDisk(onDisk); });
    EndStream(transfer.Run(*m_tempFile, target.streamUrl, QStringLiteral("the video stream"), target.headers));
    return Fetched::Video(m_tempPath, target.fileName, target.origin);
}

JobRun::Fetched JobRun::Probe(const FetchTarget& target)
{
    QString fileName = target.fileName;
    StreamTransfer transfer(m_session, kStreamChunk, [this](quint64 onDisk) { StreamOnDisk(onDisk); });
    const StreamTransfer::Judged judged =
        transfer.RunJudged(target.streamUrl, QStringLiteral("the video stream"), target.headers,
                           [&](const HttpAnswer& head) -> TempFile& {
                               if (const QString named = DispositionName(head.contentDisposition); !named.isEmpty())
                                   fileName = AviFileName(named, NameRule::AnyScript);
                               BeginStream(fileName, target.origin);
                               return *m_tempFile;
                           });
    if (!judged.verdict.IsVideo()) {
        Fetched none;
        none.note = judged.verdict.note;
        none.unreachable = judged.verdict.kind == ProbeVerdict::Kind::Unreachable;
        return none;
    }
    EndStream(judged.answer);
    return Fetched::Video(m_tempPath, fileName, target.origin);
}

void JobRun::BeginDownload()
{
    // A folder that cannot take the AVI fails now, not after the download.
    CheckOutputFolder(m_request->folder);
    m_figures.downloaded = 0;
    Begin(JobStage::Downloading);
    // The converter loads on another core while the stream arrives.
    PreloadConverter();
}

void JobRun::BeginStream(const QString& fileName, InputOrigin origin)
{
    BeginDownload();
    m_tempFile = std::make_unique<TempFile>(QStringLiteral("tj"));
    m_tempPath = m_tempFile->Path();

    const QString output = OutputFor(fileName);
    // Left to the conversion after the download, which says why it cannot.
    if (SameFile(m_tempPath, output))
        return;
    m_figures.progress = 0;
    m_early = std::make_unique<EarlyConversion>(QFile::encodeName(m_tempPath), QFile::encodeName(output),
                                                Options(origin), &m_figures.progress, &m_session.AbortFlag());
}

void JobRun::StreamOnDisk(quint64 bytes)
{
    m_figures.downloaded = bytes;
    if (m_early)
        m_early->OnDisk(bytes);
}

void JobRun::EndStream(const HttpAnswer& answer)
{
    m_tempFile->Close();
    m_tempFile.reset();
    CheckStream(answer, m_figures.downloaded, QStringLiteral("the video stream"));
    if (m_early)
        m_early->Finish();
}

void JobRun::CheckStream(const HttpAnswer& answer, quint64 bytes, const QString& subject)
{
    if (answer.IsError()) {
        DiscardTempFile();
        throw InternetError(QStringLiteral("the server answered %1 for %2").arg(answer.Text(), subject).toStdString());
    }
    if (bytes < kMinStreamBytes) {
        DiscardTempFile();
        throw ShortStreamError(
            QStringLiteral("the stream is shorter than %1 bytes").arg(kMinStreamBytes).toStdString());
    }
}

void JobRun::Convert(const Fetched& input, JobOutcome& outcome)
{
    const QString output = OutputFor(input.fileName);
    // The finished AVI replaces a file of its name: never the input itself.
    if (SameFile(input.path, output))
        throw FileError("the AVI file would replace its own input '" + input.path.toStdString() + "'");
    outcome.outputPath = output;
    Begin(JobStage::Converting, output);
    ConvertOutcome result;
    if (m_early && m_early->Started()) {
        // Begun while the stream arrived; the figure goes on from there.
        result = m_early->Result();
    }
    m_early.reset();
    // Not begun early, or failed reading the stream as it arrived: the
    // whole file, as it is read after the download.
    if (!result.ok && !result.aborted) {
        m_figures.progress = 0;
        ConvertOptions options = Options(input.origin);
        options.audioPath = QFile::encodeName(input.audioPath);
        result = ConvertToAviInModule(QFile::encodeName(input.path), QFile::encodeName(output), &m_figures.progress,
                                      &m_session.AbortFlag(), options);
    }
    if (!result.ok) {
        outcome.error = JobError::Convert;
        if (input.origin == InputOrigin::Other && !result.aborted && result.notMedia) {
            outcome.reason = QStringLiteral("not a video file");
            // Nothing of it is worth keeping.
            DiscardTempFile();
            return;
        }
        // The downloaded stream stays where it is, so nothing is lost: the
        // job's folder when it came in parts.
        outcome.reason = result.Message();
        if (m_parts) {
            m_parts->setAutoRemove(false);
            outcome.keptStream = m_parts->path();
        } else {
            outcome.keptStream = m_tempPath;
        }
        return;
    }
    if (result.audioAsMp3 || !result.endedEarly.isEmpty())
        outcome.note = result.Message();
    RemoveFile(m_tempPath);
    m_tempPath.clear();
    m_parts.reset();
}

void JobRun::Search(const QString& note, JobOutcome& outcome)
{
    Begin(JobStage::Searching);
    outcome.note = note;
    outcome.searchUrl = SearchUrl(m_request->address);
}

QString JobRun::OutputFor(const QString& fileName) const
{
    QString output = OutputPath(m_request->folder, fileName);
    for (int n = 2; m_request->writtenBefore.contains(output); ++n)
        output = OutputPath(m_request->folder, NumberedFileName(fileName, n));
    return output;
}

ConvertOptions JobRun::Options(InputOrigin origin) const
{
    ConvertOptions options;
    options.origin = origin;
    options.profile = m_request->profile;
    return options;
}

void JobRun::Begin(JobStage stage, const QString& outputPath)
{
    m_reached = stage;
    m_figures.stage = stage;
    m_stageBegan(stage, outputPath);
}

void JobRun::StopIfAborted() const
{
    if (m_session.Aborted())
        throw std::runtime_error("aborted");
}

void JobRun::DiscardTempFile()
{
    // Its reader first.
    m_early.reset();
    m_tempFile.reset();
    RemoveFile(m_tempPath);
    m_tempPath.clear();
    // Even one marked to be kept.
    if (m_parts)
        m_parts->remove();
    m_parts.reset();
}
