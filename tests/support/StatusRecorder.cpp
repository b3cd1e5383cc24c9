#include "support/StatusRecorder.h"

#include "download/JobStatus.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

bool StatusRecorder::event(QEvent* event)
{
    if (event->type() != WM_DOWNLOAD_STATUS)
        return QObject::event(event);
    const auto* status = static_cast<DownloadStatusEvent*>(event);
    m_messages.emplace_back(status->wParam(), status->lParam());
    if (status->wParam() == STATUS_IDLE)
        m_idle = true;
    return true;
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
