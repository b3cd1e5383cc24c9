#include "cli/StopSignals.h"

#include "download/DownloadJob.h"

#include <atomic>
#include <csignal>
#include <unistd.h>

namespace {

std::atomic<DownloadJob*> g_target{nullptr};
volatile std::sig_atomic_t g_signal = 0;

static_assert(std::atomic<bool>::is_always_lock_free, "the abort flag is set from a signal handler");
static_assert(std::atomic<DownloadJob*>::is_always_lock_free, "the target is read in a signal handler");

extern "C" void OnStopSignal(int signal)
{
    if (g_signal != 0) {
        // Only write(2) is safe here; a short write is left as it is.
        static constexpr char kLine[] = "tamble-get: interrupted\n";
        const ssize_t written = ::write(STDERR_FILENO, kLine, sizeof kLine - 1);
        static_cast<void>(written);
        ::_exit(128 + g_signal);
    }
    g_signal = signal;
    // What arrived is kept: running the same address again goes on from it.
    if (DownloadJob* target = g_target.load())
        target->Suspend();
}

}  // namespace

void InstallStopSignals()
{
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A closed terminal must not leave the temp file behind either.
    sigaction(SIGHUP, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

void SetStopTarget(DownloadJob* job)
{
    g_target.store(job);
}

int StopSignal()
{
    return g_signal;
}
