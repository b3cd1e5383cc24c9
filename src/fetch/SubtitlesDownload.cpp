/*
 * Runs yt-dlp on a saved page answer to fetch one chosen subtitle file into a fresh hidden folder
 * under folder. The answer is written there before the run and removed once yt-dlp ends. An abort,
 * a failed run, or any number of written files other than one gives a reason instead of a path.
 */
#include "fetch/SubtitlesDownload.h"

#include "extractor/YtDlpErrors.h"
#include "fetch/YtDlpAnswerFile.h"
#include "platform/ChildProcess.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// A result with only a reason: path stays empty and aborted false.
SubtitlesDownload NoSubtitles(QString reason)
{
    SubtitlesDownload result;
    result.reason = std::move(reason);
    return result;
}

// Appended after program.arguments; the relative names, the answer and -o, resolve in the working
// folder the run is given.
QStringList Arguments(const SubtitleChoice& choice)
{
    return {QStringLiteral("--ignore-config"),
            QStringLiteral("--no-update"),
            QStringLiteral("--no-cache-dir"),
            QStringLiteral("--quiet"),
            QStringLiteral("--no-progress"),
            QStringLiteral("--load-info-json"),
            QLatin1String(kYtDlpAnswerName),
            QStringLiteral("--skip-download"),
            choice.automatic ? QStringLiteral("--write-auto-subs") : QStringLiteral("--write-subs"),
            // A regular expression to yt-dlp: "pt-BR" means only itself.
            QStringLiteral("--sub-langs"),
            QRegularExpression::escape(choice.language),
            QStringLiteral("--sub-format"),
            choice.format.extension,
            QStringLiteral("-o"),
            QStringLiteral("subtitles.%(ext)s")};
}

}  // namespace

SubtitlesDownload DownloadSubtitles(const ExtractorProgram& program, const QByteArray& infoJson,
                                    const SubtitleChoice& choice, const QString& folder,
                                    const std::atomic<bool>& abort)
{
    if (program.state != ExtractorProgram::State::Ready)
        return NoSubtitles(QStringLiteral("yt-dlp is not available to download these subtitles"));
    // QTemporaryDir replaces XXXXXX with random characters and removes the folder on every return
    // before setAutoRemove(false).
    QTemporaryDir work(QDir(folder).filePath(QStringLiteral(".subtitles-XXXXXX")));
    const QString answer = work.filePath(QLatin1String(kYtDlpAnswerName));
    if (!work.isValid() || !WriteYtDlpAnswer(answer, infoJson))
        return NoSubtitles(QStringLiteral("cannot write in %1").arg(folder));

    ChildProcess process;
    process.SetWorkingDirectory(work.path());
    const ProcessResult run = process.Run(program.path, program.arguments + Arguments(choice), {}, abort);
    // Removed before any outcome is checked, so no return path leaves the answer behind.
    QFile::remove(answer);
    // Checked before the exit status, so an aborted run reports aborted rather than the failure
    // its ending causes.
    if (abort.load()) {
        SubtitlesDownload result = NoSubtitles(QStringLiteral("aborted"));
        result.aborted = true;
        return result;
    }
    if (run.end != ProcessResult::End::Exited || run.exitCode != 0)
        return NoSubtitles(YtDlpFailure(run, ProcessLimits().overall, [&] { return VersionLine(program.path, abort); }));
    // Hidden is included so that a dot-named output also counts; with the answer gone, only
    // yt-dlp's files remain.
    const QStringList written = QDir(work.path()).entryList(QDir::Files | QDir::Hidden);
    if (written.size() != 1)
        return NoSubtitles(QStringLiteral("yt-dlp wrote %1 subtitle files, not one").arg(written.size()));
    // The folder goes with the job's other files.
    work.setAutoRemove(false);
    SubtitlesDownload result;
    result.path = QDir(work.path()).filePath(written.front());
    return result;
}
