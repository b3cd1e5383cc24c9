/*
 * Splits text into trimmed lines and skips the blank ones. The batch-file variant also drops lines
 * that start with '#' once trimmed. Both go through one helper that differs only by that flag.
 */
#include "download/AddressLines.h"

#include <QRegularExpression>

namespace {

QStringList TrimmedLines(const QString& text, bool skipComments)
{
    // The alternation tries \r\n before \r, so a Windows line end counts as one break.
    static const QRegularExpression kLineEnd(QStringLiteral("\r\n|\r|\n"));
    QStringList addresses;
    for (const QString& line : text.split(kLineEnd)) {
        const QString address = line.trimmed();
        if (address.isEmpty() || (skipComments && address.startsWith(QLatin1Char('#'))))
            continue;
        addresses << address;
    }
    return addresses;
}

}  // namespace

QStringList AddressLines(const QString& text)
{
    return TrimmedLines(text, false);
}

QStringList BatchFileLines(const QString& text)
{
    return TrimmedLines(text, true);
}
