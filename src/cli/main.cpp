// tamble-get: download jobs from the command line, one after another.

#include "cli/BatchFile.h"
#include "cli/CliOptions.h"
#include "cli/ConsoleStatus.h"
#include "cli/DefaultFolder.h"
#include "cli/ExitStatus.h"
#include "cli/ExtractorUpdate.h"
#include "cli/InputArgument.h"
#include "cli/StopSignals.h"
#include "convert/ConverterLoader.h"
#include "download/DownloadJob.h"
#include "download/JobPresenter.h"
#include "download/JobQueue.h"
#include "keep/StaleJobs.h"
#include "platform/ProgramSettings.h"
#include "update/UpdateSettings.h"
#include "version/ProgramVersion.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <csignal>
#include <optional>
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

// The arguments' addresses, then the batch files'. Nothing, with the reason
// in why, when a batch file cannot be read or no address is left.
std::optional<QStringList> Addresses(const CliOptions& options, QString& why)
{
    QStringList addresses = options.urls;
    for (const QString& path : options.batchFiles) {
        const std::optional<QStringList> lines = ReadBatchFile(path, why);
        if (!lines)
            return std::nullopt;
        addresses << *lines;
    }
    if (addresses.isEmpty()) {
        why = QStringLiteral("no address given");
        return std::nullopt;
    }
    return addresses;
}

// "2 of 3 saved; failed: <address>, <address>"
QString Summary(const QueueTally& tally, qsizetype addresses)
{
    QString text = QStringLiteral("%1 of %2 saved").arg(tally.saved).arg(addresses);
    if (!tally.failed.isEmpty())
        text += QStringLiteral("; failed: ") + tally.failed.join(QStringLiteral(", "));
    return text;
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
        for (const QString& line : ExtractorVersionLines())
            std::printf("%s\n", line.toLocal8Bit().constData());
        return EXIT_SAVED;
    case CliOptions::Action::UpdateExtractor:
        return UpdateExtractorNow();
    case CliOptions::Action::BadArguments:
        std::fputs(UsageErrorText(options.error).toLocal8Bit().constData(), stderr);
        return EXIT_BAD_ARGUMENTS;
    case CliOptions::Action::Run:
        break;
    }

    QString why;
    const std::optional<QStringList> addresses = Addresses(options, why);
    if (!addresses) {
        std::fputs(UsageErrorText(why).toLocal8Bit().constData(), stderr);
        return EXIT_BAD_ARGUMENTS;
    }
    const QString folder = OutputFolder(options, why);
    if (folder.isEmpty()) {
        std::fputs(UsageErrorText(why).toLocal8Bit().constData(), stderr);
        return EXIT_BAD_ARGUMENTS;
    }
    SetConverterLogVerbose(options.verbose);
    // Several addresses, or one page that gave several videos, are reported
    // video by video.
    bool several = addresses->size() > 1;
    JobSettings settings;
    settings.extractorProgram = ProgramSettings::ExtractorProgram();
    settings.makerWeb = ProgramSettings::MakerWeb();
    settings.update = StoredUpdateSettings();
    // tamble-get never asks: only KeepCurrent=yes updates before a page.
    if (settings.update.keepCurrent == KeepCurrent::Ask)
        settings.update.keepCurrent = KeepCurrent::No;
    settings.subtitles.enabled = ProgramSettings::SubtitlesEnabled();
    settings.subtitles.languages = ProgramSettings::SubtitleLanguages();
    settings.subtitles.automatic = ProgramSettings::SubtitleAutomatic();
    settings.subtitles.encoding = ProgramSettings::SubtitleEncoding();
    settings.cookiesFromBrowser = ProgramSettings::ExtractorCookiesFromBrowser();
    settings.cookiesFile = ProgramSettings::ExtractorCookiesFile();
    settings.profile = options.profile;
    settings.stateFolder = DefaultStateFolder();
    settings.fresh = options.fresh;
    for (const QString& note : DropStaleJobs(settings.stateFolder, QDateTime::currentDateTimeUtc()))
        PrintError(note);

    DownloadJob job;
    const bool live = isatty(STDOUT_FILENO) == 1;
    JobPresenter presenter({}, live ? JobPresenter::Refresh::AtOnceAndOnTimer : JobPresenter::Refresh::FinalOnly);
    presenter.Follow(job);
    ConsoleStatus console(presenter, stdout, live);

    JobQueue queue(job);
    queue.SetSettings(settings);
    QObject::connect(&queue, &JobQueue::jobStarted, [&queue] {
        std::fputs("Started...\n", stdout);
        std::fflush(stdout);
        // A signal that came before the start, or between two jobs, still
        // counts.
        if (StopSignal() != 0)
            queue.Abort();
    });
    // The queue tells of a job's end after its entry is complete: the
    // reason and the kept stream go to stderr, the search address under the
    // entry.
    // The kept yt-dlp's update, beside the entry.
    QObject::connect(&job, &DownloadJob::told, [](const QString& line) { PrintError(line); });
    JobOutcome last;
    QObject::connect(&queue, &JobQueue::jobFinished, [&](const QString& address, const JobOutcome& outcome) {
        if (outcome.videos.isEmpty())
            last = outcome;
        else
            several = true;
        if (StopSignal() != 0) {
            // Nothing more starts; an entry cut short has no remarks.
            queue.Abort();
            if (outcome.Failed() || outcome.Searched())
                return;
        }
        for (const QString& line : JobPresenter::RemarkLines(outcome))
            PrintError(several ? address + QStringLiteral(": ") + line : line);
        if (outcome.Searched()) {
            std::printf("%s\n", outcome.searchUrl.toLocal8Bit().constData());
            std::fflush(stdout);
        }
    });
    QueueTally tally;
    QObject::connect(&queue, &JobQueue::queueFinished, [&tally](const QueueTally& ended) {
        tally = ended;
        QCoreApplication::quit();
    });

    SetStopTarget(&job);
    InstallStopSignals();
    // The job takes files by absolute path only: it has no current folder.
    for (const QString& address : *addresses)
        queue.Add(InputFromArgument(address, QDir::currentPath()), folder);
    QCoreApplication::exec();
    job.Wait();
    SetStopTarget(nullptr);

    const int signal = StopSignal();
    const int videos = tally.Asked();
    const int exitStatus = several ? QueueExitStatus(signal, tally.saved, videos)
                                   : ExitStatusFor(signal, last.Searched(), last.error);
    if (signal != 0 && exitStatus != EXIT_SAVED)
        PrintError(signal == SIGINT ? QStringLiteral("interrupted") : QStringLiteral("terminated"));
    // The stopped video counts as not saved; those never started too.
    if (several)
        std::fprintf(stderr, "%s\n", Summary(tally, videos).toLocal8Bit().constData());
    return exitStatus;
}
