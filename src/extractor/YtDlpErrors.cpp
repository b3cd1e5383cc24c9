#include "extractor/YtDlpErrors.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

QStringList LinesOf(const QByteArray& errors)
{
    // yt-dlp ends lines with \n; a \r would only come from progress output.
    return QString::fromUtf8(errors).split(QRegularExpression(QStringLiteral("[\r\n]")),
                                           Qt::SkipEmptyParts);
}

}  // namespace

QString LastYtDlpError(const QByteArray& errors)
{
    const QLatin1String prefix("ERROR: ");
    const QStringList lines = LinesOf(errors);
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        if (!line->startsWith(prefix))
            continue;
        QString message = line->mid(prefix.size());
        static const QRegularExpression tail(
            QStringLiteral(";?\\s*[Pp]lease report this issue on\\s.*$"));
        message.remove(tail);
        return message.trimmed();
    }
    return {};
}

bool IsUnsupportedUrl(const QByteArray& errors)
{
    const QStringList lines = LinesOf(errors);
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1String("ERROR: ")) && line.contains(QLatin1String("Unsupported URL")))
            return true;
    }
    return false;
}

QString UnknownOption(const QByteArray& errors)
{
    static const QRegularExpression usage(QStringLiteral("error: no such option: (\\S+)"));
    const QRegularExpressionMatch match = usage.match(QString::fromUtf8(errors));
    return match.hasMatch() ? match.captured(1) : QString();
}

qint64 VersionAgeDays(const QString& version, const QDate& today)
{
    static const QRegularExpression dated(QStringLiteral("^(\\d{4})\\.(\\d{1,2})\\.(\\d{1,2})(\\D|$)"));
    const QRegularExpressionMatch match = dated.match(version.trimmed());
    if (!match.hasMatch())
        return -1;
    const QDate released(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    if (!released.isValid() || released > today)
        return -1;
    return released.daysTo(today);
}

QString VersionAgeNote(const QString& version, const QDate& today)
{
    const qint64 days = VersionAgeDays(version, today);
    if (days <= 90)
        return {};
    return QStringLiteral("yt-dlp %1 is %2 days old; sites change often, and a newer one may read this page")
        .arg(version.trimmed(), QString::number(days));
}
