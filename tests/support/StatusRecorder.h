#pragma once

#include "download/JobStatus.h"

#include <QObject>

#include <utility>
#include <vector>

class DownloadJob;

// An error as the number the recorded messages carry.
constexpr int Code(JobError error) { return static_cast<int>(error); }

// Collects a job's stage changes and its end as (stage, error) pairs, the
// end as (Done, error) then (Idle, 0); the test's stand-in for the window.
class StatusRecorder : public QObject {
public:
    using Message = std::pair<int, int>;  // stage, error

    void Follow(const DownloadJob& job);

    // Runs the event loop until the job has ended; false on time-out.
    bool WaitForIdle(int timeoutMs = 60000);

    const std::vector<Message>& Messages() const { return m_messages; }

private:
    std::vector<Message> m_messages;
    bool m_idle = false;
};

// The messages of one job, in order.
using Messages = std::vector<StatusRecorder::Message>;

// A job that downloaded and converted its video, and one that found no video
// and searched for the typed words instead.
inline const Messages kConvertedRun{{1, 0}, {2, 0}, {3, 0}, {5, 0}, {0, 0}};
inline const Messages kSearchedRun{{1, 0}, {4, 0}, {5, 0}, {0, 0}};

// Tests that deliver queued signals need one application object per process.
void EnsureCoreApplication();
