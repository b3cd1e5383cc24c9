#pragma once

#include <QObject>

#include <utility>
#include <vector>

// Collects a job's status events; the test's stand-in for the window.
class StatusRecorder : public QObject {
public:
    using Message = std::pair<int, int>;  // status, error

    // Runs the event loop until STATUS_IDLE arrives; false on time-out.
    bool WaitForIdle(int timeoutMs = 60000);

    const std::vector<Message>& Messages() const { return m_messages; }

protected:
    bool event(QEvent* event) override;

private:
    std::vector<Message> m_messages;
    bool m_idle = false;
};

// Tests that post events need one application object per process.
void EnsureCoreApplication();
