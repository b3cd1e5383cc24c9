#include "download/DownloadJob.h"

#include "download/ConverterLoader.h"
#include "download/EarlyConversion.h"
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
#include <utility>

namespace {

constexpr char kUserAgent[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1)";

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

DownloadJob::DownloadJob()
    : HttpSession(QString::fromLatin1(kUserAgent)),
      m_buffer(new char[kBufferSize]),
      m_allowedChars(AllowedFileNameChars())
{
}

DownloadJob::~DownloadJob()
{
    Abort();
    Wait();
    // The job may have started the converter loading; the program may be
    // about to exit.
    WaitForConverterLoad();
}

void DownloadJob::Start(const QString& url, const QString& folder)
{
    Wait();
    m_findings.url = url;
    m_folder = folder;
    ResetAbort();
    m_worker = std::thread([this] { Run(); });
}

void DownloadJob::Wait()
{
    if (m_worker.joinable())
        m_worker.join();
}

QString DownloadJob::SearchUrl(const QString& typed)
{
    return ProgramSettings::MakerWeb() + QStringLiteral("/search?client=tamble&q=") +
           QString::fromLatin1(QUrl::toPercentEncoding(typed));
}

void DownloadJob::Post(JobStage stage)
{
    switch (stage) {
    case JobStage::GettingInfo:
    case JobStage::Downloading:
    case JobStage::Searching:
        m_reached = stage;
        emit stageChanged(stage, {});
        break;
    case JobStage::Converting:
        m_reached = stage;
        emit stageChanged(stage, m_folder);
        break;
    case JobStage::Done:
        m_outcome = MakeOutcome();
        emit finished(m_outcome);
        break;
    case JobStage::Idle:
        break;
    }
}

JobOutcome DownloadJob::MakeOutcome() const
{
    JobOutcome outcome;
    outcome.error = m_error;
    (outcome.Failed() ? outcome.reason : outcome.note) = m_outcomeText;
    if (outcome.error == JobError::Convert)
        outcome.keptStream = m_tempPath;
    outcome.outputPath = m_folder;
    outcome.bytes = m_downloaded.load();
    outcome.permille = m_progress.load();
    outcome.reached = m_reached;
    return outcome;
}

void DownloadJob::SetStage(JobStage stage)
{
    m_stage = stage;
    Post(stage);
}

void DownloadJob::Run()
{
    m_tempFile.reset();
    m_tempPath.clear();
    m_outcomeText.clear();
    m_error = JobError::None;
    m_reached = JobStage::Idle;
    // A new job keeps only the address it was given.
    QString typed = std::move(m_findings.url);
    m_findings = {};
    m_findings.url = std::move(typed);
    SetStage(JobStage::GettingInfo);
    m_inputReady = false;

    // Abort() stops transfers and the conversion from inside; between the
    // steps the job looks itself, so no step starts after an abort.
    const auto stopIfAborted = [this] {
        if (Aborted())
            throw std::runtime_error("aborted");
    };
    try {
        for (const auto extractor :
             {&DownloadJob::ParseYouTube, &DownloadJob::ParseGoogleVideo, &DownloadJob::ParseMetaCafe,
              &DownloadJob::ParseYouPorn, &DownloadJob::ParsePornoTube, &DownloadJob::ParseDirectLink,
              &DownloadJob::ParseLocalFile, &DownloadJob::ProbeLink}) {
            stopIfAborted();
            (this->*extractor)();
        }
        stopIfAborted();
        if (m_findings.found) {
            if (!m_inputReady)
                DownloadStream();
            stopIfAborted();
            if (m_error == JobError::None)
                ConvertStream();
        } else {
            Search();
        }
    } catch (const InternetError& e) {
        m_error = JobError::Internet;
        m_outcomeText = QString::fromStdString(e.what());
        DiscardTempFile();
    } catch (const std::exception& e) {
        m_error = JobError::Other;
        m_outcomeText = QString::fromStdString(e.what());
        DiscardTempFile();
    } catch (...) {
        m_error = JobError::Other;
        m_outcomeText = QStringLiteral("unexpected error");
        DiscardTempFile();
    }
    m_early.reset();
    // An aborted job leaves nothing behind, not even a stream kept for a
    // failed conversion.
    if (Aborted())
        DiscardTempFile();

    SetStage(JobStage::Done);
    m_stage = JobStage::Idle;
}

void DownloadJob::DownloadStream()
{
    BeginStream();
    StreamTransfer transfer(*this, *m_tempFile, kStreamChunk, [this](quint64 onDisk) {
        m_downloaded = onDisk;
        if (m_early)
            m_early->OnDisk(onDisk);
    });
    EndStream(transfer.Run(m_findings.videoUrl, QStringLiteral("the video stream")));
}

void DownloadJob::PrepareEarlyConversion()
{
    const QString output = OutputPath(m_folder, m_findings.fileName);
    // Left to the conversion after the download, which says why it cannot.
    if (SameFile(m_tempPath, output))
        return;
    m_progress = 0;
    m_early = std::make_unique<EarlyConversion>(QFile::encodeName(m_tempPath), QFile::encodeName(output),
                                                Options(), &m_progress, &AbortFlag());
}

ConvertOptions DownloadJob::Options() const
{
    ConvertOptions options;
    options.origin = m_findings.origin;
    options.profile = m_profile;
    return options;
}

void DownloadJob::BeginStream()
{
    // A folder that cannot take the AVI fails now, not after the download.
    CheckOutputFolder(m_folder);
    m_downloaded = 0;
    SetStage(JobStage::Downloading);
    // The converter loads on another core while the stream arrives.
    PreloadConverter();
    CreateTempFile();
    PrepareEarlyConversion();
}

void DownloadJob::WriteStream(const char* data, std::size_t size)
{
    // Written a chunk at a time, so the figure moves as the file grows.
    while (size > 0) {
        const std::size_t chunk = std::min<std::size_t>(size, kStreamChunk);
        m_tempFile->Write(data, chunk);
        m_downloaded += chunk;
        if (m_early)
            m_early->OnDisk(m_downloaded);
        data += chunk;
        size -= chunk;
    }
}

void DownloadJob::EndStream(const HttpAnswer& answer)
{
    m_tempFile->Close();
    m_tempFile.reset();

    // An error page is no stream: it is neither converted nor kept.
    if (answer.IsError()) {
        DiscardTempFile();
        throw InternetError(
            QStringLiteral("the server answered %1 for the video stream").arg(answer.Text()).toStdString());
    }
    if (m_downloaded < kMinStreamBytes) {
        m_error = JobError::ShortStream;
        m_outcomeText = QStringLiteral("the stream is shorter than %1 bytes").arg(kMinStreamBytes);
        // Too short to be a video: nothing worth keeping.
        DiscardTempFile();
        return;
    }
    if (m_early)
        m_early->Finish();
}

void DownloadJob::ConvertStream()
{
    m_folder = OutputPath(m_folder, m_findings.fileName);
    const QString input = m_findings.localPath.isEmpty() ? m_tempPath : m_findings.localPath;
    // The finished AVI replaces a file of its name: never the input itself.
    if (SameFile(input, m_folder))
        throw FileError("the AVI file would replace its own input '" + input.toStdString() + "'");
    SetStage(JobStage::Converting);
    ConvertOutcome outcome;
    if (m_early && m_early->Started()) {
        // Begun while the stream arrived; the figure goes on from there.
        outcome = m_early->Result();
    }
    m_early.reset();
    // Not begun early, or failed reading the stream as it arrived: the
    // whole file, as it is read after the download.
    if (!outcome.ok && !outcome.aborted) {
        m_progress = 0;
        outcome = ConvertToAviInModule(QFile::encodeName(input), QFile::encodeName(m_folder), &m_progress,
                                       &AbortFlag(), Options());
    }
    if (!outcome.ok) {
        m_error = JobError::Convert;
        if (m_findings.origin == InputOrigin::Other && !outcome.aborted && outcome.notMedia) {
            m_outcomeText = QStringLiteral("not a video file");
            // Nothing of it is worth keeping.
            DiscardTempFile();
            return;
        }
        // The downloaded stream stays where it is, so nothing is lost.
        m_outcomeText = outcome.Message();
        return;
    }
    if (outcome.audioAsMp3 || !outcome.endedEarly.isEmpty())
        m_outcomeText = outcome.Message();
    RemoveFile(m_tempPath);
    m_tempPath.clear();
}

void DownloadJob::Search()
{
    SetStage(JobStage::Searching);
    if (m_findings.pageAnswer.IsError())
        m_outcomeText = QStringLiteral("the server answered %1 for the page").arg(m_findings.pageAnswer.Text());
    const QString address = SearchUrl(m_findings.url);
    if (m_openUrl)
        m_openUrl(address);
}

void DownloadJob::CreateTempFile()
{
    m_tempFile = std::make_unique<TempFile>(QStringLiteral("tj"));
    m_tempPath = m_tempFile->Path();
}

void DownloadJob::DiscardTempFile()
{
    // Its reader first.
    m_early.reset();
    m_tempFile.reset();
    RemoveFile(m_tempPath);
    m_tempPath.clear();
}
