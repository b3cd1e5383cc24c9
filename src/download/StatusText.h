#pragma once

#include "download/JobStatus.h"

#include <QString>
#include <QtGlobal>

// What the log shows for each stage and live figure of a job.

// The text appended when a stage begins (or, for JobStage::Done, when the job
// ends with `error`); outputPath is the job's full output path (used for
// JobStage::Converting). Empty for JobStage::Idle and unknown stages.
QString StatusText(JobStage stage, JobError error, const QString& outputPath);

// Downloaded size in tenths of M, where one M is 1,024,000 bytes: "12.3M".
QString DownloadFigure(quint64 downloaded);

// Conversion progress (tenths of a percent) rounded up to a whole percent: "42%".
QString ConvertFigure(int progress);
