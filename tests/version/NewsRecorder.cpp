#include "NewsRecorder.h"

#include "version/NewsChecker.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <chrono>
#include <thread>

bool NewsRecorder::event(QEvent* event)
{
    if (event->type() != WM_NEWS_READY)
        return QObject::event(event);
    const auto* news = static_cast<NewsReadyEvent*>(event);
    m_messages.emplace_back(news->wParam(), news->lParam());
    return true;
}

bool ProcessEventsUntil(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    bool reached = done();
    while (!reached && !deadline.hasExpired()) {
        QCoreApplication::processEvents();
        // The conditions are set by other threads without an event: poll.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        reached = done();
    }
    QCoreApplication::processEvents();
    return reached;
}
