#pragma once

#include <QObject>

#include <functional>
#include <utility>
#include <vector>

// Collects the checker's news-ready events; the test's stand-in for the window.
class NewsRecorder : public QObject {
public:
    using Message = std::pair<int, int>;  // wParam, lParam

    const std::vector<Message>& Messages() const { return m_messages; }

protected:
    bool event(QEvent* event) override;

private:
    std::vector<Message> m_messages;
};

// Runs the event loop until done() holds; false when timeoutMs passes first.
// Events already posted are delivered either way.
bool ProcessEventsUntil(const std::function<bool()>& done, int timeoutMs = 20000);
