/*
 * Small text-cutting steps over QString positions: a tag's inner text, a title within a fixed
 * window, and the text between two quote searches, optionally anchored at a marker. Every search
 * is a plain indexOf, so the first match wins.
 */
#include "sites/PageHelpers.h"


QString ExtractTagText(const QString& text, const QString& tag)
{
    const QString open = QLatin1Char('<') + tag + QLatin1Char('>');
    const QString close = QStringLiteral("</") + tag + QLatin1Char('>');
    const qsizetype start = text.indexOf(open);
    const qsizetype end = text.indexOf(close);
    // The close tag is the first one in the whole text, so one that comes before the open tag, as
    // in "</b>x<b>", gives empty rather than a negative length.
    if (start < 0 || end < start + open.size())
        return {};
    return text.mid(start + open.size(), end - start - open.size());
}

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
    // The two quotes are searched independently, so when closeFrom is at or before the opening
    // quote, both searches can land on the same quote and give empty.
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
