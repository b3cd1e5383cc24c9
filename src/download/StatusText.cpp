#include "download/StatusText.h"

#include "download/JobStatus.h"

QString StatusText(int status, int error, const QString& outputPath)
{
    switch (status) {
    case STATUS_GETTING_INFO:
        return QStringLiteral("Getting info...");
    case STATUS_DOWNLOADING:
        return QStringLiteral(" Done\nDownloading... ");
    case STATUS_CONVERTING:
        return QStringLiteral(" Done\nSaving to '") + outputPath + QStringLiteral("'... ");
    case STATUS_SEARCHING:
        return QStringLiteral(" Unsupported URL. Performing search...");
    case STATUS_DONE:
        return error != JOB_ERROR_NONE ? QStringLiteral(" Error!\n") : QStringLiteral(" Done\n");
    default:
        return {};
    }
}

QString DownloadFigure(quint64 downloaded)
{
    const quint64 tenths = downloaded / 102400;
    return QStringLiteral("%1.%2M").arg(tenths / 10).arg(tenths % 10);
}

QString ConvertFigure(int progress)
{
    return QStringLiteral("%1%").arg((progress + 9) / 10);
}
