/*
 * Drives attempts of one transfer through a RetryCount. Each failure, whether a retryable
 * InternetError or a 5xx answer, is recorded with whether it brought bytes and whether it stalled.
 * The loop then sleeps the returned pause through PauseUnlessAborted, or throws once the count
 * gives up.
 */
#include "platform/RetryingGet.h"

#include "platform/Errors.h"
#include "platform/RetryCount.h"

#include <algorithm>
#include <string>
#include <thread>

HttpAnswer GetWithRetries(const RetryPolicy& policy, const std::atomic<bool>& aborted, const QString& subject,
                          const std::function<HttpAnswer()>& attempt, const std::function<bool()>& progressed)
{
    RetryCount count(policy);
    for (;;) {
        std::string fault;
        bool stalled = false;
        bool answeredError = false;
        try {
            const HttpAnswer answer = attempt();
            // A 4xx answer counts as a result and goes back to the caller; only 5xx answers are
            // retried.
            if (answer.status < 500)
                return answer;
            fault = QStringLiteral("the server answered %1 for %2").arg(answer.Text(), subject).toStdString();
            answeredError = true;
        } catch (const InternetError& e) {
            // An error that is not retryable reaches the caller untouched and is never counted.
            if (!e.Retryable())
                throw;
            fault = e.what();
            stalled = e.StalledOrTimedOut();
        }
        // An error page's bytes are no progress.
        const bool brought = progressed() && !answeredError;
        const auto pause = count.Failed(brought, stalled);
        if (!pause)
            throw InternetError(fault + " (gave up after " + std::to_string(count.Attempts()) + " attempts)");
        if (!PauseUnlessAborted(*pause, aborted))
            throw InternetError("transfer aborted", TransferFault::Aborted);
    }
}

bool PauseUnlessAborted(std::chrono::milliseconds pause, const std::atomic<bool>& aborted)
{
    using Clock = std::chrono::steady_clock;
    // Caps how long a set flag can go unnoticed during a pause at 20 ms.
    constexpr std::chrono::milliseconds kLook(20);
    const Clock::time_point until = Clock::now() + pause;
    while (!aborted.load()) {
        const Clock::time_point now = Clock::now();
        if (now >= until)
            return true;
        // Sleeps whichever is shorter, the time left or 20 ms, so the pause neither overshoots nor
        // misses the flag for long.
        std::this_thread::sleep_for(std::min<Clock::duration>(until - now, kLook));
    }
    return false;
}
