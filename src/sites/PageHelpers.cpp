#include "sites/PageHelpers.h"

#include "download/DownloadJob.h"
#include "sites/PageCuts.h"

std::optional<QString> TitleInWindow(const QString& page, qsizetype windowLength)
{
    const qsizetype start = page.indexOf(QStringLiteral("<title>"));
    if (start < 0)
        return std::nullopt;
    return ExtractTagText(page.mid(start, windowLength), QStringLiteral("title"));
}

std::optional<QString> TextBetweenQuotes(const QString& page, qsizetype openFrom,
                                         qsizetype closeFrom, QChar quote)
{
    const qsizetype open = page.indexOf(quote, openFrom);
    const qsizetype close = page.indexOf(quote, closeFrom);
    if (open < 0 || close < 0)
        return std::nullopt;
    if (close <= open)
        return QString();
    return page.mid(open + 1, close - open - 1);
}

std::optional<QString> QuotedAfterMarker(const QString& page, const QString& marker,
                                         qsizetype openOffset, qsizetype closeOffset,
                                         QChar quote, qsizetype from)
{
    const qsizetype at = page.indexOf(marker, from);
    if (at < 0)
        return std::nullopt;
    return TextBetweenQuotes(page, at + openOffset, at + closeOffset, quote);
}

void TakePageCut(DownloadJob& job, const PageCut& cut)
{
    if (!cut.name)
        return;
    job.Findings().fileName = *cut.name;
    job.MakeFileName();
    if (!cut.videoUrl)
        return;
    job.Findings().videoUrl = *cut.videoUrl;
    job.Findings().found = true;
}
