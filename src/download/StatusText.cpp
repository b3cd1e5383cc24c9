/*
 * Turns a job's stage, its end and its live figures into the short texts the log appends.
 */
#include "download/StatusText.h"

#include "download/JobStatus.h"

QString StatusText(JobStage stage, JobError error, const QString& outputPath)
{
    switch (stage) {
    case JobStage::GettingInfo:
        return QStringLiteral("Getting info...");
    case JobStage::Downloading:
        // The leading " Done" closes the line of the stage before.
        return QStringLiteral(" Done\nDownloading... ");
    case JobStage::Converting:
        return QStringLiteral(" Done\nSaving to '") + outputPath + QStringLiteral("'... ");
    case JobStage::Searching:
        return QStringLiteral(" Unsupported URL. Performing search...");
    case JobStage::Done:
        // Checked before any other error, so a stopped job reads " Stopped" and not " Error!".
        if (error == JobError::Stopped)
            return QStringLiteral(" Stopped\n");
        return error != JobError::None ? QStringLiteral(" Error!\n") : QStringLiteral(" Done\n");
    default:
        return {};
    }
}

QString DownloadFigure(quint64 downloaded)
{
    // 102400 bytes is a tenth of M, rounded down: 1,260,000 bytes gives 12 tenths, shown as
    // "1.2M".
    const quint64 tenths = downloaded / 102400;
    return QStringLiteral("%1.%2M").arg(tenths / 10).arg(tenths % 10);
}

QString ConvertFigure(int progress)
{
    return QStringLiteral("%1%").arg((progress + 9) / 10);
}
