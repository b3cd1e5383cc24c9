/*
 * Runs a download-and-convert job on a worker thread. A fixed list of page parsers looks at the
 * address in turn. A found stream is then downloaded to a temp file and converted to AVI; when
 * nothing is found, the address goes to a search page instead. Status changes go through Post,
 * which emits the stage signals and, at the end, the finished outcome. Run catches whatever a step
 * throws, turns it into an error code and text, and removes the temp file.
 */
#include "download/Downloader.h"

#include "download/ConverterLoader.h"
#include "download/LocalInput.h"
#include "download/OutputPath.h"
#include "download/StreamTransfer.h"
#include "platform/Errors.h"
#include "platform/ProgramSettings.h"
#include "sites/SiteHosts.h"

#include <QFile>
#include <QUrl>

#include <algorithm>
#include <stdexcept>

namespace {

constexpr char kUserAgent[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1)";

// The same ASCII letters, digits and punctuation that SiteTitleChar keeps, gathered into one
// string.
QString AllowedFileNameChars()
{
    QString chars;
    for (char c = 'A'; c <= 'Z'; ++c)
        chars += QLatin1Char(c);
    for (char c = 'a'; c <= 'z'; ++c)
        chars += QLatin1Char(c);
    for (char c = '0'; c <= '9'; ++c)
        chars += QLatin1Char(c);
    chars += QStringLiteral(" -_!()[].");
    return chars;
}

}  // namespace

CDownloader::CDownloader()
    : HttpSession(QString::fromLatin1(kUserAgent)),
      m_buffer(new char[kBufferSize]),
      m_allowedChars(AllowedFileNameChars())
{
}

CDownloader::~CDownloader()
{
    Abort();
    Wait();
    // The job may have started the converter loading; the program may be
    // about to exit.
    WaitForConverterLoad();
}

void CDownloader::Start(const QString& url, const QString& folder)
{
    Wait();
    m_url = url;
    m_folder = folder;
    // Cleared before the thread starts, so an abort left over from the last job does not stop this
    // one at once.
    ResetAbort();
    m_worker = std::thread([this] { Run(); });
}

void CDownloader::Wait()
{
    if (m_worker.joinable())
        m_worker.join();
}

QString CDownloader::SearchUrl(const QString& typed)
{
    return ProgramSettings::MakerWeb() + QStringLiteral("/search?client=tamble&q=") +
           QString::fromLatin1(QUrl::toPercentEncoding(typed));
}

void CDownloader::Post(int status, int error)
{
    // m_reached keeps the last real stage, leaving out Done and Idle, so the outcome can tell how
    // far the job got.
    if (status != STATUS_DONE && status != STATUS_IDLE)
        m_reached = status;
    switch (status) {
    case STATUS_GETTING_INFO:
    case STATUS_DOWNLOADING:
    case STATUS_SEARCHING:
        // These status values are cast straight to JobStage, so their numbers must line up with
        // it.
        emit stageChanged(static_cast<JobStage>(status), {});
        break;
    case STATUS_CONVERTING:
        // By now m_folder holds the AVI's full path, because ConvertStream replaces it before
        // setting this status.
        emit stageChanged(JobStage::Converting, m_folder);
        break;
    case STATUS_DONE:
        m_outcome = MakeOutcome(error);
        emit finished(m_outcome);
        break;
    default:
        break;
    }
}

JobOutcome CDownloader::MakeOutcome(int error) const
{
    JobOutcome outcome;
    outcome.error = static_cast<JobError>(error);
    (outcome.Failed() ? outcome.reason : outcome.note) = m_outcomeText;
    if (outcome.error == JobError::Convert)
        outcome.keptStream = m_tempPath;
    outcome.outputPath = m_folder;
    outcome.bytes = m_downloaded.load();
    outcome.permille = m_progress.load();
    outcome.reached = static_cast<JobStage>(m_reached);
    return outcome;
}

void CDownloader::SetStatus(int status)
{
    m_status = status;
    Post(status, m_error);
}

void CDownloader::Run()
{
    m_tempFile.reset();
    m_tempPath.clear();
    m_outcomeText.clear();
    m_status = STATUS_GETTING_INFO;
    Post(STATUS_GETTING_INFO, JOB_ERROR_NONE);
    m_error = JOB_ERROR_NONE;
    m_found = false;
    m_pageAnswer = {};
    m_localPath.clear();
    m_origin = InputOrigin::SiteStream;
    m_inputReady = false;

    // Abort() stops transfers and the conversion from inside; between the
    // steps the job looks itself, so no step starts after an abort.
    const auto stopIfAborted = [this] {
        if (Aborted())
            throw std::runtime_error("aborted");
    };
    try {
        // Every extractor runs, in this order, with an abort check before each one.
        for (const auto extractor :
             {&CDownloader::ParseYouTube, &CDownloader::ParseGoogleVideo, &CDownloader::ParseMetaCafe,
              &CDownloader::ParseYouPorn, &CDownloader::ParsePornoTube, &CDownloader::ParseDirectLink,
              &CDownloader::ParseLocalFile, &CDownloader::ProbeLink}) {
            stopIfAborted();
            (this->*extractor)();
        }
        stopIfAborted();
        // When the input is already prepared, the download is skipped. When a download error such
        // as a short stream sets m_error, the conversion is skipped.
        if (m_found) {
            if (!m_inputReady)
                DownloadStream();
            stopIfAborted();
            if (m_error == JOB_ERROR_NONE)
                ConvertStream();
        } else {
            Search();
        }
    } catch (const InternetError& e) {
        m_error = JOB_ERROR_INTERNET;
        m_outcomeText = QString::fromStdString(e.what());
        DiscardTempFile();
    } catch (const std::exception& e) {
        m_error = JOB_ERROR_OTHER;
        m_outcomeText = QString::fromStdString(e.what());
        DiscardTempFile();
    } catch (...) {
        m_error = JOB_ERROR_OTHER;
        m_outcomeText = QStringLiteral("unexpected error");
        DiscardTempFile();
    }
    // An aborted job leaves nothing behind, not even a stream kept for a
    // failed conversion.
    if (Aborted())
        DiscardTempFile();

    // Done carries the error into the outcome. Idle follows with the error reset, so nothing of
    // this job's error is left for the next Start.
    m_status = STATUS_DONE;
    Post(STATUS_DONE, m_error);
    m_status = STATUS_IDLE;
    m_error = JOB_ERROR_NONE;
    Post(STATUS_IDLE, JOB_ERROR_NONE);
}

void CDownloader::DownloadStream()
{
    BeginStream();
    // Each report from the transfer sets m_downloaded to the bytes on disk, which is the figure
    // the job shows.
    StreamTransfer transfer(*this, *m_tempFile, kStreamChunk, [this](quint64 onDisk) { m_downloaded = onDisk; });
    EndStream(transfer.Run(m_videoUrl, QStringLiteral("the video stream")));
}

void CDownloader::BeginStream()
{
    // A folder that cannot take the AVI fails now, not after the download.
    CheckOutputFolder(m_folder);
    m_downloaded = 0;
    SetStatus(STATUS_DOWNLOADING);
    // The converter loads on another core while the stream arrives.
    PreloadConverter();
    CreateTempFile();
}

void CDownloader::WriteStream(const char* data, std::size_t size)
{
    // Written a chunk at a time, so the figure moves as the file grows.
    while (size > 0) {
        // Example: data 2.5 chunks long goes out as two full chunks and then a half one, and each
        // is counted as it is written.
        const std::size_t chunk = std::min<std::size_t>(size, kStreamChunk);
        m_tempFile->Write(data, chunk);
        m_downloaded += chunk;
        data += chunk;
        size -= chunk;
    }
}

void CDownloader::EndStream(const HttpAnswer& answer)
{
    // The file is closed and released before the checks, so it is whole on disk and
    // DiscardTempFile can remove it.
    m_tempFile->Close();
    m_tempFile.reset();

    // An error page is no stream: it is neither converted nor kept.
    if (answer.IsError()) {
        DiscardTempFile();
        throw InternetError(
            QStringLiteral("the server answered %1 for the video stream").arg(answer.Text()).toStdString());
    }
    // A short stream is not thrown. The job ends with JOB_ERROR_SHORT_STREAM, and because m_error
    // is now set, Run skips the conversion.
    if (m_downloaded < kMinStreamBytes) {
        m_error = JOB_ERROR_SHORT_STREAM;
        m_outcomeText = QStringLiteral("the stream is shorter than %1 bytes").arg(kMinStreamBytes);
        // Too short to be a video: nothing worth keeping.
        DiscardTempFile();
    }
}

void CDownloader::ConvertStream()
{
    m_progress = 0;
    // From here on, m_folder holds the AVI's path rather than the folder, and the outcome reports
    // it as outputPath.
    m_folder = OutputPath(m_folder, m_fileName);
    // A local input is converted where it is; otherwise the downloaded temp file is converted.
    const QString input = m_localPath.isEmpty() ? m_tempPath : m_localPath;
    // The finished AVI replaces a file of its name: never the input itself.
    if (SameFile(input, m_folder))
        throw FileError("the AVI file would replace its own input '" + input.toStdString() + "'");
    SetStatus(STATUS_CONVERTING);
    ConvertOptions options;
    options.origin = m_origin;
    options.profile = m_profile;
    const ConvertOutcome outcome = ConvertToAviInModule(
        QFile::encodeName(input), QFile::encodeName(m_folder), &m_progress, &AbortFlag(), options);
    if (!outcome.ok) {
        m_error = JOB_ERROR_CONVERT;
        // Only an input of origin Other that is judged not to be media is discarded. A failed site
        // stream is kept.
        if (m_origin == InputOrigin::Other && !outcome.aborted && outcome.notMedia) {
            m_outcomeText = QStringLiteral("not a video file");
            // Nothing of it is worth keeping.
            DiscardTempFile();
            return;
        }
        // The downloaded stream stays where it is, so nothing is lost.
        m_outcomeText = outcome.Message();
        return;
    }
    // A success still carries a note when the sound was re-encoded or the conversion ended early.
    if (outcome.audioAsMp3 || !outcome.endedEarly.isEmpty())
        m_outcomeText = outcome.Message();
    RemoveFile(m_tempPath);
    m_tempPath.clear();
}

void CDownloader::Search()
{
    SetStatus(STATUS_SEARCHING);
    // The page's error status, if there is one, becomes the note that tells why a search page
    // opens.
    if (m_pageAnswer.IsError())
        m_outcomeText = QStringLiteral("the server answered %1 for the page").arg(m_pageAnswer.Text());
    const QString address = SearchUrl(m_url);
    // The search address opens only when a handler has been set.
    if (m_openUrl)
        m_openUrl(address);
}

void CDownloader::CreateTempFile()
{
    m_tempFile = std::make_unique<TempFile>(QStringLiteral("tj"));
    m_tempPath = m_tempFile->Path();
}

void CDownloader::DiscardTempFile()
{
    // Resetting the handle first closes the file before RemoveFile deletes it. The path is then
    // cleared so the outcome keeps no path to it.
    m_tempFile.reset();
    RemoveFile(m_tempPath);
    m_tempPath.clear();
}
