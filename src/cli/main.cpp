// tamble-get: one download job from the command line.

#include "cli/CliOptions.h"
#include "cli/ConsoleStatus.h"
#include "cli/DefaultFolder.h"
#include "cli/ExitStatus.h"
#include "cli/InputArgument.h"
#include "cli/StopSignals.h"
#include "download/ConverterLoader.h"
#include "download/DownloadJob.h"
#include "download/JobPresenter.h"
#include "version/ProgramVersion.h"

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
    QCoreApplication::setApplicationVersion(QString::fromLatin1(ProgramVersion::kText));

    const CliOptions options = ParseCliOptions(QCoreApplication::arguments().mid(1));
    switch (options.action) {
    case CliOptions::Action::Help:
        std::fputs(UsageText().toLocal8Bit().constData(), stdout);
        return EXIT_SAVED;
    case CliOptions::Action::Version:
        std::printf("tamble-get %s\n", ProgramVersion::kText);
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

    DownloadJob job;
    QString searchUrl;
    // Called on the job's thread; read here only after the job has ended.
    job.SetOpenUrl([&searchUrl](const QString& url) { searchUrl = url; });
    job.SetProfile(options.profile);
    const bool live = isatty(STDOUT_FILENO) == 1;
    JobPresenter presenter({}, live ? JobPresenter::Refresh::AtOnceAndOnTimer : JobPresenter::Refresh::FinalOnly);
    presenter.Follow(job);
    ConsoleStatus console(presenter, stdout, live);
    // The reason and the kept stream go to stderr below, after the entry.
    QObject::connect(&presenter, &JobPresenter::finished, &app, &QCoreApplication::quit);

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
    const JobOutcome& outcome = job.Outcome();
    const QStringList remarks = JobPresenter::RemarkLines(outcome);
    const int exitStatus = ExitStatusFor(signal, outcome.Searched(), outcome.error);
    if (signal != 0 && exitStatus != EXIT_SAVED) {
        PrintError(signal == SIGINT ? QStringLiteral("interrupted") : QStringLiteral("terminated"));
        return exitStatus;
    }
    for (const QString& line : remarks)
        PrintError(line);
    if (outcome.Searched())
        std::printf("%s\n", searchUrl.toLocal8Bit().constData());
    return exitStatus;
}
