/*
 * Turns user settings into what is needed to launch yt-dlp. FindExtractorProgram resolves the
 * program setting to a state and an absolute path, leaving the extra arguments empty, and
 * CookieArguments builds the cookie options from two trimmed settings.
 */
#include "extractor/ExtractorProgram.h"

#include <QFileInfo>
#include <QStandardPaths>

QStringList CookieArguments(const QString& fromBrowser, const QString& file)
{
    QStringList arguments;
    if (!fromBrowser.trimmed().isEmpty())
        arguments << QStringLiteral("--cookies-from-browser") << fromBrowser.trimmed();
    if (!file.trimmed().isEmpty())
        arguments << QStringLiteral("--cookies") << file.trimmed();
    return arguments;
}

ExtractorProgram FindExtractorProgram(const QString& setting)
{
    const QString value = setting.trimmed();
    // "off" is checked before any lookup, so a program named off on PATH can never be chosen.
    if (value.compare(QLatin1String("off"), Qt::CaseInsensitive) == 0)
        return {ExtractorProgram::State::Off, {}, {}};
    QString path;
    // A value with a slash is taken as a path, and it must be an executable regular file. A
    // relative path is resolved against the current directory by absoluteFilePath.
    if (value.contains(QLatin1Char('/'))) {
        const QFileInfo file(value);
        if (file.isFile() && file.isExecutable())
            path = file.absoluteFilePath();
    } else {
        path = QStandardPaths::findExecutable(value.isEmpty() ? QStringLiteral("yt-dlp") : value);
    }
    if (path.isEmpty())
        return {ExtractorProgram::State::NotInstalled, {}, {}};
    return {ExtractorProgram::State::Ready, path, {}};
}
