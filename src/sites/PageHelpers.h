#pragma once

#include <QChar>
#include <QString>

#include <optional>

// Page-cutting steps shared by the site extractors.

// The text between the first <tag> and the first </tag> after it; empty when
// either is missing.
QString ExtractTagText(const QString& text, const QString& tag);

// The title cut out of the window of windowLength characters that begins at
// the page's first "<title>"; nullopt when the page has no "<title>". A title
// that does not close inside the window is empty.
std::optional<QString> TitleInWindow(const QString& page, qsizetype windowLength);

// The text strictly between the first quote at or after openFrom and the first
// quote at or after closeFrom; empty when the closing quote is not after the
// opening one; nullopt when either quote is missing.
std::optional<QString> TextBetweenQuotes(const QString& page, qsizetype openFrom,
                                         qsizetype closeFrom, QChar quote);

// TextBetweenQuotes measured from the first marker at or after from: quotes
// searched from the marker's position plus openOffset and plus closeOffset.
// nullopt when the marker or either quote is missing.
std::optional<QString> QuotedAfterMarker(const QString& page, const QString& marker,
                                         qsizetype openOffset, qsizetype closeOffset,
                                         QChar quote, qsizetype from = 0);
