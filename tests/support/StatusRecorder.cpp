#include "support/StatusRecorder.h"

#include "download/Downloader.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

void StatusRecorder::Follow(const CDownloader& job)
{
    connect(&job, &CDownloader::stageChanged, this,
            [this](JobStage stage) { m_messages.emplace_back(static_cast<int>(stage), 0); });
    connect(&job, &CDownloader::finished, this, [this](const JobOutcome& outcome) {
        m_messages.emplace_back(STATUS_DONE, static_cast<int>(outcome.error));
        m_messages.emplace_back(STATUS_IDLE, 0);
        m_idle = true;
    });
}

bool StatusRecorder::WaitForIdle(int timeoutMs)
{
    m_idle = false;
    QDeadlineTimer deadline(timeoutMs);
    while (!m_idle && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    return m_idle;
}

void EnsureCoreApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "tamble-tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}
