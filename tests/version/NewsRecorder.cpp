/*
 * Counts checker signals and pumps Qt events with polling, so tests can wait on conditions that
 * background threads set without posting events.
 */
#include "NewsRecorder.h"

#include "version/NewsChecker.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <chrono>
#include <thread>

void NewsRecorder::Follow(const NewsChecker& checker)
{
    // The recorder is the context object, so each emission reaches the counter in the recorder's
    // thread.
    connect(&checker, &NewsChecker::newsReady, this, [this] { ++m_count; });
}

bool ProcessEventsUntil(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // Checked once before any pumping, so a condition already true returns at once.
    bool reached = done();
    while (!reached && !deadline.hasExpired()) {
        QCoreApplication::processEvents();
        // The conditions are set by other threads without an event: poll.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        reached = done();
    }
    // A signal queued just as the condition became true is delivered before returning.
    QCoreApplication::processEvents();
    return reached;
}
