#pragma once

#include <QObject>

#include <functional>

class NewsChecker;

// Counts the checker's news-ready signals; the test's stand-in for the window.
class NewsRecorder : public QObject {
public:
    void Follow(const NewsChecker& checker);
    int Count() const { return m_count; }

private:
    int m_count = 0;
};

// Runs the event loop until done() holds; false when timeoutMs passes first.
// Events already posted are delivered either way.
bool ProcessEventsUntil(const std::function<bool()>& done, int timeoutMs = 20000);
