// tamble-get: one download job from the command line.

#include "cli/CliOptions.h"
#include "cli/ConsoleStatus.h"
#include "cli/DefaultFolder.h"
#include "cli/ExitStatus.h"
#include "cli/InputArgument.h"
#include "cli/StopSignals.h"
#include "download/ConverterLoader.h"
#include "download/Downloader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

void PrintError(const QString& text)
{
    std::fprintf(stderr, "tamble-get: %s\n", text.toLocal8Bit().constData());
}

// The folder for the AVI file: -o's, created with its parents when missing,
// else the default one. Empty, with the reason in why, when it cannot be had.
QString OutputFolder(const CliOptions& options, QString& why)
{
    if (options.outputFolder.isEmpty()) {
        const QString folder = DefaultOutputFolder();
        if (!QFileInfo(folder).isDir())
            why = QStringLiteral("no such folder: %1").arg(folder);
        return why.isEmpty() ? folder : QString();
    }
    const QString folder = options.outputFolder;
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir())
        why = QStringLiteral("not a folder: %1").arg(folder);
    else if (!info.exists() && !QDir().mkpath(folder))
        why = QStringLiteral("cannot create the folder %1").arg(folder);
    return why.isEmpty() ? folder : QString();
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tamble-get"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0"));

    const CliOptions options = ParseCliOptions(QCoreApplication::arguments().mid(1));
    switch (options.action) {
    case CliOptions::Action::Help:
        std::fputs(UsageText().toLocal8Bit().constData(), stdout);
        return EXIT_SAVED;
    case CliOptions::Action::Version:
        std::puts("tamble-get 1.0");
        return EXIT_SAVED;
    case CliOptions::Action::BadArguments:
        std::fputs(UsageErrorText(options.error).toLocal8Bit().constData(), stderr);
        return EXIT_BAD_ARGUMENTS;
    case CliOptions::Action::Run:
        break;
    }

    QString why;
    const QString folder = OutputFolder(options, why);
    if (folder.isEmpty()) {
        std::fputs(UsageErrorText(why).toLocal8Bit().constData(), stderr);
        return EXIT_BAD_ARGUMENTS;
    }
    SetConverterLogVerbose(options.verbose);

    CDownloader job;
    QString searchUrl;
    // Called on the job's thread; read here only after the job has ended.
    job.SetOpenUrl([&searchUrl](const QString& url) { searchUrl = url; });
    job.SetProfile(options.profile);
    ConsoleStatus status(job, stdout, isatty(STDOUT_FILENO) == 1);
    job.m_hwnd = &status;

    SetStopTarget(&job);
    InstallStopSignals();

    std::fputs("Started...\n", stdout);
    std::fflush(stdout);
    // The job takes files by absolute path only: it has no current folder.
    job.Start(InputFromArgument(options.url, QDir::currentPath()), folder);
    // Start clears the abort flag: a signal that came before it still counts.
    if (StopSignal() != 0)
        job.Abort();
    QCoreApplication::exec();
    job.Wait();
    SetStopTarget(nullptr);

    const int signal = StopSignal();
    const int exitStatus = ExitStatusFor(signal, status.Searched(), status.Error());
    if (exitStatus == EXIT_SAVED) {
        if (!job.m_outcomeText.isEmpty())
            PrintError(job.m_outcomeText);
        return exitStatus;
    }
    if (signal != 0) {
        PrintError(signal == SIGINT ? QStringLiteral("interrupted") : QStringLiteral("terminated"));
        return exitStatus;
    }
    if (status.Searched()) {
        if (!job.m_outcomeText.isEmpty())
            PrintError(job.m_outcomeText);
        std::printf("%s\n", searchUrl.toLocal8Bit().constData());
        return exitStatus;
    }
    if (!job.m_outcomeText.isEmpty())
        PrintError(job.m_outcomeText);
    if (status.Error() == JOB_ERROR_CONVERT && !job.m_tempPath.isEmpty())
        PrintError(QStringLiteral("the downloaded stream is kept at '%1'").arg(job.m_tempPath));
    return exitStatus;
}
