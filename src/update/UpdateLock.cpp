/*
 * Decides how far an update may go by applying a release's lock lines to an identifier of the
 * running copy. For a zipapp it builds that identifier by asking Python directly. AllowedTag reads
 * the lines in order and stops at the first one whose pattern matches. ZipappIdentifier runs a
 * short script with a 20-second limit.
 */
#include "update/UpdateLock.h"

#include "platform/ChildProcess.h"
#include "update/ToolVersion.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace {

bool IsVersionTag(const QString& tag)
{
    static const QRegularExpression version(QStringLiteral("^\\d+(?:\\.\\d+)+$"));
    return version.match(tag).hasMatch();
}

// Python's re.match: the pattern anchored at the start only.
bool MatchesAtStart(const QString& pattern, const QString& identifier)
{
    // An invalid pattern never matches, so its line is skipped.
    const QRegularExpression expression(pattern);
    return expression.isValid() &&
           expression.match(identifier, 0, QRegularExpression::NormalMatch,
                            QRegularExpression::AnchorAtOffsetMatchOption)
               .hasMatch();
}

}  // namespace

std::optional<QString> AllowedTag(const QString& spec, const QString& repository, const QString& identifier,
                                  const QString& latest)
{
    const QStringList lines = spec.split(QLatin1Char('\n'));
    // This is decided over all lines first, so a single lockV2 line anywhere makes every plain
    // lock line ignored.
    const bool version2 = std::any_of(lines.begin(), lines.end(), [](const QString& line) {
        return line.startsWith(QLatin1String("lockV2 "));
    });
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString lead = version2 ? QStringLiteral("lockV2 %1 ").arg(repository) : QStringLiteral("lock ");
        if (!line.startsWith(lead))
            continue;
        const QString rest = line.mid(lead.size());
        const qsizetype space = rest.indexOf(QLatin1Char(' '));
        if (space < 0)
            continue;
        const QString tag = rest.left(space);
        if (!MatchesAtStart(rest.mid(space + 1), identifier))
            continue;
        // Example: the line "lock 2023.11.16 …" with latest 2024.01.01 gives 2023.11.16; with
        // latest 2023.10.07 it gives 2023.10.07, the older of the two. A latest that is not a
        // version gives the tag.
        if (IsVersionTag(tag))
            return IsVersionTag(latest) && ToolVersion(latest) < ToolVersion(tag) ? latest : tag;
        // A non-version tag that is not the latest release is passed over, and the next line
        // decides.
        if (tag != latest)
            continue;
        return std::nullopt;
    }
    // When no line decides, the update may go to latest.
    return latest;
}

QString ZipappIdentifier(const QString& python, const std::atomic<bool>& abort)
{
    // The same fields, in the same order, as yt-dlp's system_identifier().
    const QString script = QStringLiteral(
        "import platform, ssl\n"
        "libc = ' '.join(x for x in platform.libc_ver() if x)\n"
        "print('zip Python {} ({} {} {}) - {} ({}{})'.format(platform.python_version(),"
        " platform.python_implementation(), platform.machine(), platform.architecture()[0],"
        " platform.platform(), ssl.OPENSSL_VERSION, ', ' + libc if libc else ''))\n");
    ProcessLimits limits;
    limits.overall = std::chrono::seconds(20);
    const ProcessResult result = RunChildProcess(python, {QStringLiteral("-c"), script}, limits, abort);
    if (result.end != ProcessResult::End::Exited || result.exitCode != 0)
        return {};
    return QString::fromUtf8(result.output).trimmed();
}
