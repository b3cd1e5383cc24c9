#pragma once

#include "download/JobStatus.h"

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <utility>

// A running job's figures, written by its worker and read by any thread's
// timer (relaxed: a stale value only shows an older figure).
struct LiveFigures {
    std::atomic<JobStage> stage{JobStage::Idle};
    std::atomic<quint64> downloaded{0};
    std::atomic<int> progress{0};
};

// What a running job tells whoever runs it: the stage it begins, and its
// figures as they move.
class JobProgress {
public:
    struct Listeners {
        // A stage began; outputPath is the AVI's for Converting.
        std::function<void(JobStage stage, const QString& outputPath)> stageBegan;
        // A line for the log beside the entry ("Updating yt-dlp...").
        std::function<void(const QString& line)> told;
        // A question for the user, who may answer it while the job goes on.
        std::function<void(const QString& question)> offered;
    };

    JobProgress(LiveFigures& figures, Listeners listeners) : m_figures(figures), m_listeners(std::move(listeners)) {}

    void Begin(JobStage stage, const QString& outputPath = {})
    {
        m_reached = stage;
        m_figures.stage = stage;
        if (m_listeners.stageBegan)
            m_listeners.stageBegan(stage, outputPath);
    }
    const Listeners& Told() const { return m_listeners; }
    JobStage Reached() const { return m_reached; }
    LiveFigures& Figures() { return m_figures; }

private:
    LiveFigures& m_figures;
    Listeners m_listeners;
    JobStage m_reached = JobStage::Idle;
};
