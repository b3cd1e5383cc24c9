#include "download/JobRun.h"

#include "convert/ConverterLoader.h"
#include "download/EarlyConversion.h"
#include "download/InputTable.h"
#include "download/OutputPath.h"
#include "download/SearchUrl.h"
#include "download/StreamTransfer.h"
#include "extractor/ExtractorProgram.h"
#include "extractor/PageExtraction.h"
#include "inputs/AviFileName.h"
#include "inputs/DirectLink.h"
#include "inputs/LocalInput.h"
#include "inputs/SessionPageFetcher.h"
#include "platform/Errors.h"

#include <QFile>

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
        return {target.localPath, target.fileName, target.origin, {}, false};
    }
    return target.mustProve ? Probe(target) : Download(target);
}

JobRun::Fetched JobRun::FetchFromPage(const QString& note)
{
    const PageExtraction page = ExtractPageVideo(ConfiguredExtractorProgram(), m_request->address, m_request->profile,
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
    // Only one plain file with picture and sound is fetched so far.
    if (page.video.formats.size() != 1 || !page.video.formats.front().Plain())
        throw PageError(QStringLiteral("not supported yet"), {});
    const PageFormat& format = page.video.formats.front();
    FetchTarget target;
    target.streamUrl = format.address;
    target.headers = StreamHeaders(format.headers);
    target.fileName = AviFileName(page.video.title, NameRule::AnyScript);
    target.origin = InputOrigin::Other;
    return Download(target);
}

JobRun::Fetched JobRun::Download(const FetchTarget& target)
{
    BeginStream(target.fileName, target.origin);
    StreamTransfer transfer(m_session, kStreamChunk, [this](quint64 onDisk) { StreamOnDisk(onDisk); });
    EndStream(transfer.Run(*m_tempFile, target.streamUrl, QStringLiteral("the video stream"), target.headers));
    return {m_tempPath, target.fileName, target.origin, {}, false};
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
    return {m_tempPath, fileName, target.origin, {}, false};
}

void JobRun::BeginStream(const QString& fileName, InputOrigin origin)
{
    // A folder that cannot take the AVI fails now, not after the download.
    CheckOutputFolder(m_request->folder);
    m_figures.downloaded = 0;
    Begin(JobStage::Downloading);
    // The converter loads on another core while the stream arrives.
    PreloadConverter();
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

    // An error page is no stream: it is neither converted nor kept.
    if (answer.IsError()) {
        DiscardTempFile();
        throw InternetError(
            QStringLiteral("the server answered %1 for the video stream").arg(answer.Text()).toStdString());
    }
    if (m_figures.downloaded < kMinStreamBytes) {
        // Too short to be a video: nothing worth keeping.
        DiscardTempFile();
        throw ShortStreamError(
            QStringLiteral("the stream is shorter than %1 bytes").arg(kMinStreamBytes).toStdString());
    }
    if (m_early)
        m_early->Finish();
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
        result = ConvertToAviInModule(QFile::encodeName(input.path), QFile::encodeName(output), &m_figures.progress,
                                      &m_session.AbortFlag(), Options(input.origin));
    }
    if (!result.ok) {
        outcome.error = JobError::Convert;
        if (input.origin == InputOrigin::Other && !result.aborted && result.notMedia) {
            outcome.reason = QStringLiteral("not a video file");
            // Nothing of it is worth keeping.
            DiscardTempFile();
            return;
        }
        // The downloaded stream stays where it is, so nothing is lost.
        outcome.reason = result.Message();
        outcome.keptStream = m_tempPath;
        return;
    }
    if (result.audioAsMp3 || !result.endedEarly.isEmpty())
        outcome.note = result.Message();
    RemoveFile(m_tempPath);
    m_tempPath.clear();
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
}
