#include "download/DownloadJob.h"

#include "convert/ConverterLoader.h"

namespace {

constexpr char kUserAgent[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1)";

}  // namespace

DownloadJob::DownloadJob() : m_session(QString::fromLatin1(kUserAgent)) {}

DownloadJob::~DownloadJob()
{
    Abort();
    Wait();
    // The job may have started the converter loading; the program may be
    // about to exit.
    WaitForConverterLoad();
}

void DownloadJob::Start(const JobRequest& request)
{
    Wait();
    m_session.ResetAbort();
    m_worker = std::thread(&DownloadJob::Run, this, request);
}

void DownloadJob::Wait()
{
    if (m_worker.joinable())
        m_worker.join();
}

void DownloadJob::Run(const JobRequest& request)
{
    {
        // Gone, with its temp file and early conversion, before the end is told.
        JobRun run(m_session, m_figures,
                   [this](JobStage stage, const QString& outputPath) { emit stageChanged(stage, outputPath); });
        m_outcome = run.Run(request);
    }
    m_figures.stage = JobStage::Done;
    emit finished(m_outcome);
    // Read by the window to tell whether a job runs.
    m_figures.stage = JobStage::Idle;
}
