/*
 * Turns a job's stage and finish signals into recorded (stage, error) pairs, and lets a test run
 * the event loop until a finish has come. WaitForIdle clears the idle flag on entry, so it waits
 * only for a finish delivered after it is called. Follow must therefore connect before the job
 * starts.
 */
#include "support/StatusRecorder.h"

#include "download/DownloadJob.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

void StatusRecorder::Follow(const DownloadJob& job)
{
    connect(&job, &DownloadJob::stageChanged, this,
            [this](JobStage stage) { m_messages.emplace_back(static_cast<int>(stage), 0); });
    connect(&job, &DownloadJob::finished, this, [this](const JobOutcome& outcome) {
        m_messages.emplace_back(static_cast<int>(JobStage::Done), Code(outcome.error));
        m_messages.emplace_back(static_cast<int>(JobStage::Idle), 0);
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
    // These are function-local statics, created only on the first call that finds no instance.
    // QCoreApplication keeps argc and argv for its whole lifetime, so they are static too.
    static QCoreApplication app(argc, argv);
}
