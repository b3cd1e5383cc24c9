// tamble-get: one download job from the command line.

#include "cli/CliOptions.h"
#include "cli/ConsoleStatus.h"
#include "cli/DefaultFolder.h"
#include "download/Downloader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

enum ExitStatus : int {
    EXIT_SAVED = 0,
    EXIT_FAILED = 1,
    EXIT_NOT_RECOGNISED = 2,
    EXIT_BAD_ARGUMENTS = 64,
    EXIT_INTERRUPTED = 130,
};

CDownloader* g_job = nullptr;
volatile std::sig_atomic_t g_interrupted = 0;

static_assert(std::atomic<bool>::is_always_lock_free, "the abort flag is set from a signal handler");

extern "C" void OnInterrupt(int)
{
    g_interrupted = 1;
    if (g_job)
        g_job->Abort();
}

void PrintError(const QString& text)
{
    std::fprintf(stderr, "tamble-get: %s\n", text.toLocal8Bit().constData());
}

void InstallSignalHandlers()
{
    struct sigaction action = {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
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
        PrintError(options.error);
        std::fputs(UsageText().toLocal8Bit().constData(), stderr);
        return EXIT_BAD_ARGUMENTS;
    case CliOptions::Action::Run:
        break;
    }

    const QString folder =
        options.outputFolder.isEmpty() ? DefaultOutputFolder() : options.outputFolder;
    if (!QFileInfo(folder).isDir()) {
        PrintError(QStringLiteral("no such folder: %1").arg(folder));
        return EXIT_BAD_ARGUMENTS;
    }

    CDownloader job;
    QString searchUrl;
    // Called on the job's thread; read here only after the job has ended.
    job.SetOpenUrl([&searchUrl](const QString& url) { searchUrl = url; });
    ConsoleStatus status(job, stdout, isatty(STDOUT_FILENO) == 1);
    job.m_hwnd = &status;

    g_job = &job;
    InstallSignalHandlers();

    std::fputs("Started...\n", stdout);
    std::fflush(stdout);
    job.Start(options.url, folder);
    QCoreApplication::exec();
    job.Wait();
    g_job = nullptr;

    if (g_interrupted) {
        PrintError(QStringLiteral("interrupted"));
        return EXIT_INTERRUPTED;
    }
    if (status.Searched()) {
        std::printf("%s\n", searchUrl.toLocal8Bit().constData());
        return EXIT_NOT_RECOGNISED;
    }
    if (status.Error() != JOB_ERROR_NONE) {
        if (!job.m_outcomeText.isEmpty())
            PrintError(job.m_outcomeText);
        if (status.Error() == JOB_ERROR_CONVERT && !job.m_tempPath.isEmpty())
            PrintError(QStringLiteral("the downloaded stream is kept at '%1'").arg(job.m_tempPath));
        return EXIT_FAILED;
    }
    if (!job.m_outcomeText.isEmpty())
        PrintError(job.m_outcomeText);
    return EXIT_SAVED;
}
