#pragma once

#include "platform/RetryPolicy.h"

#include <chrono>
#include <optional>

// Counts the failed attempts of one transfer against a policy. An attempt
// that brought new bytes without stalling is progress: it clears both runs
// and the pause starts short again. A stall is never progress, so a trickle
// cannot go on for ever.
class RetryCount {
public:
    explicit RetryCount(RetryPolicy policy);

    // Records a failed attempt; returns the pause before the next one, or
    // nothing when the transfer is to be given up.
    std::optional<std::chrono::milliseconds> Failed(bool progressed, bool stalled);

    // Every attempt recorded so far, progress or not.
    int Attempts() const { return m_attempts; }

private:
    RetryPolicy m_policy;
    int m_attempts = 0;
    int m_fruitless = 0;
    int m_stalled = 0;
};
