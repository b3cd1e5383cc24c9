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
    // Told when a stage begins; outputPath is the AVI's for Converting.
    using StageBegan = std::function<void(JobStage stage, const QString& outputPath)>;

    JobProgress(LiveFigures& figures, StageBegan stageBegan)
        : m_figures(figures), m_stageBegan(std::move(stageBegan))
    {
    }

    void Begin(JobStage stage, const QString& outputPath = {})
    {
        m_reached = stage;
        m_figures.stage = stage;
        m_stageBegan(stage, outputPath);
    }
    JobStage Reached() const { return m_reached; }
    LiveFigures& Figures() { return m_figures; }

private:
    LiveFigures& m_figures;
    StageBegan m_stageBegan;
    JobStage m_reached = JobStage::Idle;
};
