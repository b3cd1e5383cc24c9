#pragma once

#include <QObject>

#include <utility>
#include <vector>

class CDownloader;

// Collects a job's stage changes and its end as (stage, error) pairs, the
// end as (Done, error) then (Idle, 0); the test's stand-in for the window.
class StatusRecorder : public QObject {
public:
    using Message = std::pair<int, int>;  // stage, error

    void Follow(const CDownloader& job);

    // Runs the event loop until the job has ended; false on time-out.
    bool WaitForIdle(int timeoutMs = 60000);

    const std::vector<Message>& Messages() const { return m_messages; }

private:
    std::vector<Message> m_messages;
    bool m_idle = false;
};

// Tests that deliver queued signals need one application object per process.
void EnsureCoreApplication();
