/*
 * Turns what a yt-dlp run left behind, its end and its stderr, into one sentence for the user.
 * YtDlpFailure first settles the ends that need no reading, then checks an exit-2 usage error,
 * then the last ERROR line, then the last Python exception, and finally falls back to the bare
 * exit status. Hints adds advice from the text after the last two of these. VersionAgeDays and
 * VersionAgeNote stand apart and only read a version string.
 */
#include "extractor/YtDlpErrors.h"

#include "platform/ChildProcess.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace {

// Either character ends a line and empty pieces are dropped, so "a\r\n\nb" gives the two lines "a"
// and "b".
QStringList LinesOf(const QByteArray& errors)
{
    // yt-dlp ends lines with \n; a \r would only come from progress output.
    return QString::fromUtf8(errors).split(QRegularExpression(QStringLiteral("[\r\n]")),
                                           Qt::SkipEmptyParts);
}

// The message of the exception that ended yt-dlp with a Python traceback
// (as --load-info-json does on some failures), or empty.
QString LastException(const QByteArray& errors)
{
    // Multiline anchors each line; the loop keeps overwriting, so the last match wins:
    // "yt_dlp.utils.DownloadError: gone" gives "gone".
    static const QRegularExpression raised(
        QStringLiteral("^[A-Za-z_][\\w.]*(?:Error|Exception): (.+)$"), QRegularExpression::MultilineOption);
    QString message;
    for (auto match = raised.globalMatch(QString::fromUtf8(errors)); match.hasNext();)
        message = match.next().captured(1).trimmed();
    return message;
}

// What the user can do about a failure yt-dlp's words point at: "; " and
// each hint, or empty.
QString Hints(const QByteArray& errors)
{
    // Only an ERROR line can ask for a sign-in, and only a WARNING line can report a missing
    // runtime; both hints may be added, in this order.
    static const QRegularExpression signIn(
        QStringLiteral("^ERROR: .*(sign in to confirm|not a bot|log ?in required|registered users|"
                       "--cookies-from-browser or --cookies)"),
        QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression noRuntime(
        QStringLiteral("^WARNING: .*(no supported javascript runtime|javascript runtime could not be found)"),
        QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    const QString text = QString::fromUtf8(errors);
    QString hints;
    if (signIn.match(text).hasMatch())
        hints += QStringLiteral("; this site asks for a signed-in browser: set [extractor] CookiesFromBrowser "
                                "(see the README)");
    if (noRuntime.match(text).hasMatch())
        hints += QStringLiteral("; yt-dlp needs deno or node 22 for this site (tamble-get --update-extractor)");
    return hints;
}

}  // namespace

QString SecondsText(std::chrono::milliseconds limit)
{
    // Rounds up: 1500 ms gives (1500 + 999) / 1000 = 2, and 0 ms gives 0, raised to 1.
    return QString::number(std::max<qint64>(1, (limit.count() + 999) / 1000));
}

QString LastYtDlpError(const QByteArray& errors)
{
    const QLatin1String prefix("ERROR: ");
    const QStringList lines = LinesOf(errors);
    // Walked from the end so that the last ERROR line is the one returned.
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        if (!line->startsWith(prefix))
            continue;
        QString message = line->mid(prefix.size());
        // The optional ";" before the report sentence goes, but a "." does not, so "x. Please
        // report this issue on ..." becomes "x.".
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
        // Any ERROR line counts, not only the last one.
        if (line.startsWith(QLatin1String("ERROR: ")) && line.contains(QLatin1String("Unsupported URL")))
            return true;
    }
    return false;
}

QString UnknownOption(const QByteArray& errors)
{
    // Unanchored; the first such line in stderr is the one named.
    static const QRegularExpression usage(QStringLiteral("error: no such option: (\\S+)"));
    const QRegularExpressionMatch match = usage.match(QString::fromUtf8(errors));
    return match.hasMatch() ? match.captured(1) : QString();
}

qint64 VersionAgeDays(const QString& version, const QDate& today)
{
    // The day must be followed by a non-digit or the end: "2023.03.04.1" matches, but
    // "2023.03.045" does not, so it gives -1.
    static const QRegularExpression dated(QStringLiteral("^(\\d{4})\\.(\\d{1,2})\\.(\\d{1,2})(\\D|$)"));
    const QRegularExpressionMatch match = dated.match(version.trimmed());
    if (!match.hasMatch())
        return -1;
    // A date that does not exist, such as month 13, makes an invalid QDate and gives -1.
    const QDate released(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    if (!released.isValid() || released > today)
        return -1;
    return released.daysTo(today);
}

QString VersionAgeNote(const QString& version, const QDate& today)
{
    const qint64 days = VersionAgeDays(version, today);
    // Also covers -1, so an unreadable version never gets a note.
    if (days <= 90)
        return {};
    return QStringLiteral("yt-dlp %1 is %2 days old; sites change often, and a newer one may read this page")
        .arg(version.trimmed(), QString::number(days));
}

QString YtDlpFailure(const ProcessResult& run, std::chrono::milliseconds overall,
                     const std::function<QString()>& version)
{
    // These ends are described at once; Exited, Aborted and Stalled go on to read stderr.
    switch (run.end) {
    case ProcessResult::End::TimedOut:
        return QStringLiteral("yt-dlp did not finish within %1 s").arg(SecondsText(overall));
    case ProcessResult::End::TooMuchOutput:
        return QStringLiteral("yt-dlp's answer is larger than 8 MiB");
    case ProcessResult::End::Crashed:
        return QStringLiteral("yt-dlp crashed");
    case ProcessResult::End::FailedToStart:
        return QStringLiteral("yt-dlp could not be started");
    case ProcessResult::End::Exited:
    case ProcessResult::End::Aborted:
    case ProcessResult::End::Stalled:
        break;
    }
    // Exit 2 is a usage error: an option this yt-dlp does not know.
    const QString option = run.exitCode == 2 ? UnknownOption(run.errors) : QString();
    if (!option.isEmpty()) {
        const QString known = version();
        const QString who = known.isEmpty() ? QStringLiteral("this yt-dlp") : QStringLiteral("yt-dlp ") + known;
        return QStringLiteral("%1 is too old (it does not know %2)").arg(who, option);
    }
    // An ERROR line is preferred over a traceback's exception.
    QString error = LastYtDlpError(run.errors);
    if (error.isEmpty())
        error = LastException(run.errors);
    if (!error.isEmpty())
        return QStringLiteral("yt-dlp: ") + error + Hints(run.errors);
    return QStringLiteral("yt-dlp ended with exit status %1 without saying why").arg(run.exitCode) +
           Hints(run.errors);
}
