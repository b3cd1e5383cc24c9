/*
 * The handler passes each stop signal to the event loop as one byte in a non-blocking pipe, which
 * the socket notifier on the read end turns into stopRequested; the handlers go in only once the
 * pipe and notifier exist, and come out before the pipe closes.
 */
#include "app/StopSignalNotifier.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

std::atomic<int> g_writeEnd{-1};
volatile std::sig_atomic_t g_first = 0;

static_assert(std::atomic<int>::is_always_lock_free, "the pipe is read in a signal handler");

extern "C" void OnStopSignal(int signal)
{
    // g_first is never cleared after the first signal, so any later one ends the process: SIGINT
    // after SIGTERM exits with 143.
    if (g_first != 0)
        ::_exit(128 + g_first);
    g_first = signal;
    // write may change errno, which the interrupted code may be reading.
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    // A full pipe already holds a request; nothing is lost.
    [[maybe_unused]] const ssize_t written = ::write(g_writeEnd.load(), &number, 1);
    errno = saved;
}

void SetHandler(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kSignals)
        sigaction(signal, &action, nullptr);
}

}  // namespace

StopSignalNotifier::StopSignalNotifier(QObject* parent) : QObject(parent)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;  // Without a pipe the signals keep their default: ending at once.
    m_readEnd = ends[0];
    g_writeEnd.store(ends[1]);
    g_first = 0;
    m_notifier = std::make_unique<QSocketNotifier>(m_readEnd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &StopSignalNotifier::OnReadable);
    SetHandler(OnStopSignal);
}

StopSignalNotifier::~StopSignalNotifier()
{
    if (m_readEnd < 0)
        return;
    SetHandler(SIG_DFL);
    m_notifier.reset();
    ::close(g_writeEnd.exchange(-1));
    ::close(m_readEnd);
}

void StopSignalNotifier::OnReadable()
{
    unsigned char number = 0;
    // The pipe is non-blocking, so the loop stops once it is empty.
    while (::read(m_readEnd, &number, 1) == 1)
        emit stopRequested(number);
}
