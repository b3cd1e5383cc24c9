#pragma once

#include "platform/HttpSession.h"
#include "platform/RetryPolicy.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <functional>

// Makes attempts of one transfer until one ends without a network fault (a
// refused, closed or reset connection, a time-out, a stall) or a 5xx answer,
// pausing between them as the policy says. attempt() makes one request and
// returns its answer or throws InternetError; progressed() tells whether the
// attempt that just failed brought bytes not had before. subject names what
// is fetched ("the page") in the reason of a 5xx answer.
//
// Returns the first answer that is no 5xx. Throws any other error at once,
// "transfer aborted" when aborted while pausing, and when it gives up an
// InternetError naming the last fault and the number of attempts.
HttpAnswer GetWithRetries(const RetryPolicy& policy, const std::atomic<bool>& aborted, const QString& subject,
                          const std::function<HttpAnswer()>& attempt, const std::function<bool()>& progressed);

// Sleeps for the pause, or only until aborted is set; false then. Polls the
// flag, which a signal handler may set.
bool PauseUnlessAborted(std::chrono::milliseconds pause, const std::atomic<bool>& aborted);
