/*
 * Picks the yt-dlp a job runs and the JavaScript runtime handed to it. ChooseExtractor first
 * settles the program: either the one the setting names, or the better of the kept copy and the
 * one on PATH. It then passes that choice through WithRuntime, which tries the runtime candidates
 * in a fixed order. Both steps start programs with --version, so they block and take the abort
 * flag. RuntimeArguments and Describe only read the finished choice.
 */
#include "update/ExtractorChoice.h"

#include "platform/ChildProcess.h"
#include "extractor/ExtractorProgram.h"
#include "update/KeptFolder.h"
#include "update/ToolVersion.h"

#include <QStandardPaths>

#include <utility>

namespace {

// The version a program answers to --version, as written; empty when none.
QString VersionOf(const QString& program, const std::atomic<bool>& abort)
{
    return program.isEmpty() ? QString() : VersionText(VersionLine(program, abort));
}

}  // namespace

QStringList ExtractorChoice::RuntimeArguments() const
{
    if (runtime.isEmpty())
        return {};
    // runtime holds "name:path", and it is passed whole as the value of --js-runtimes.
    return {QStringLiteral("--no-js-runtimes"), QStringLiteral("--js-runtimes"), runtime};
}

QString ExtractorChoice::Describe() const
{
    if (path.isEmpty())
        return QStringLiteral("yt-dlp: none");
    QString text = QStringLiteral("yt-dlp %1 (%2)").arg(version.isEmpty() ? QStringLiteral("?") : version, path);
    if (runtime.isEmpty())
        return text + QStringLiteral(", no JavaScript runtime");
    // As WithRuntime builds it, runtime is "name:path". For "deno:/opt/deno", left gives "deno"
    // and mid gives "/opt/deno".
    const qsizetype colon = runtime.indexOf(QLatin1Char(':'));
    return text + QStringLiteral(", JavaScript runtime %1 %2 (%3)")
                      .arg(runtime.left(colon), runtimeVersion, runtime.mid(colon + 1));
}

ExtractorChoice WithRuntime(ExtractorChoice choice, const QString& keptFolder, const std::atomic<bool>& abort)
{
    // Clearing first means a choice that comes in with a runtime loses it when yt-dlp is too old
    // or no candidate answers.
    choice.runtime.clear();
    choice.runtimeVersion.clear();
    const QVersionNumber ytDlp = QVersionNumber::fromString(choice.version);
    // A missing or unparsable version gives a null QVersionNumber and counts as too old, so no
    // runtime is given to a yt-dlp whose version cannot be read.
    if (choice.path.isEmpty() || ytDlp.isNull() || ytDlp < JsRuntimeYtDlp())
        return choice;
    // The first candidate that answers and is new enough wins. The kept deno has a null least,
    // which any version is not below, so it is taken whenever it answers --version. For node,
    // "22.1.0" passes and "21.9" is skipped.
    const struct {
        QString name;
        QString path;
        QVersionNumber least;
    } candidates[] = {
        {QStringLiteral("deno"), KeptFolder(keptFolder).Program(QStringLiteral("deno")), {}},
        {QStringLiteral("deno"), QStandardPaths::findExecutable(QStringLiteral("deno")), {2, 3}},
        {QStringLiteral("node"), QStandardPaths::findExecutable(QStringLiteral("node")), {22}},
    };
    for (const auto& candidate : candidates) {
        // A candidate that was not found has an empty path, so VersionOf returns empty and the
        // candidate is skipped without starting anything.
        const QString version = VersionOf(candidate.path, abort);
        if (version.isEmpty() || QVersionNumber::fromString(version) < candidate.least)
            continue;
        choice.runtime = candidate.name + QLatin1Char(':') + candidate.path;
        choice.runtimeVersion = version;
        break;
    }
    return choice;
}

ExtractorChoice ChooseExtractor(const QString& programSetting, const QString& keptFolder,
                                const std::atomic<bool>& abort)
{
    ExtractorChoice choice;
    // A setting of only blanks counts as empty, so the automatic choice runs.
    const QString setting = programSetting.trimmed();
    if (!setting.isEmpty()) {
        const ExtractorProgram named = FindExtractorProgram(setting);
        // When the named program is not Ready, the choice stays None with an empty path, and no
        // runtime is looked for.
        if (named.state != ExtractorProgram::State::Ready)
            return choice;
        choice.from = ExtractorChoice::From::Setting;
        choice.path = named.path;
        choice.version = VersionOf(named.path, abort);
        return WithRuntime(std::move(choice), keptFolder, abort);
    }
    const QString kept = KeptFolder(keptFolder).Program(QStringLiteral("yt-dlp"));
    const QString onPath = FindExtractorProgram(QString()).path;
    const QString keptVersion = VersionOf(kept, abort);
    const QString pathVersion = VersionOf(onPath, abort);
    // A kept copy that does not answer is no candidate.
    if (!keptVersion.isEmpty() &&
        (onPath.isEmpty() || ToolVersion(keptVersion) >= ToolVersion(pathVersion))) {
        // The kept copy wins ties and wins when nothing is on PATH: kept 2025.11.12 against PATH
        // 2025.10.22 picks Kept. When the kept copy is silent, the PATH copy is taken even if it
        // gives no version either.
        choice.from = ExtractorChoice::From::Kept;
        choice.path = kept;
        choice.version = keptVersion;
    } else if (!onPath.isEmpty()) {
        choice.from = ExtractorChoice::From::Path;
        choice.path = onPath;
        choice.version = pathVersion;
    }
    return WithRuntime(std::move(choice), keptFolder, abort);
}
