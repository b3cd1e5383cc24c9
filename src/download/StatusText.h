#pragma once

#include <QString>
#include <QtGlobal>

// What the log shows for each status message and live figure of a job.

// The text appended when a status message arrives; outputPath is the job's
// full output path (used for STATUS_CONVERTING).
QString StatusText(int status, int error, const QString& outputPath);

// Downloaded size in tenths of M, where one M is 1,024,000 bytes: "12.3M".
QString DownloadFigure(quint64 downloaded);

// Conversion progress (tenths of a percent) rounded up to a whole percent: "42%".
QString ConvertFigure(int progress);
