/*
 * Takes the first run of digits joined by dots; a lone "42" has no dot and yields nothing.
 */
#include "update/ToolVersion.h"

#include <QRegularExpression>

QString VersionText(const QString& text)
{
    static const QRegularExpression dotted(QStringLiteral("(\\d+(?:\\.\\d+)+)"));
    return dotted.match(text).captured(1);
}

QVersionNumber ToolVersion(const QString& text)
{
    return QVersionNumber::fromString(VersionText(text));
}
