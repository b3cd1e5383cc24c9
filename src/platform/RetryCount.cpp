/*
 * Keeps two runs of failures, fruitless and stalled, and picks each pause from the policy's list
 * by the length of the fruitless run.
 */
#include "platform/RetryCount.h"

#include <algorithm>
#include <utility>

RetryCount::RetryCount(RetryPolicy policy)
    : m_policy(std::move(policy))
{
}

std::optional<std::chrono::milliseconds> RetryCount::Failed(bool progressed, bool stalled)
{
    ++m_attempts;
    if (progressed && !stalled) {
        m_fruitless = 0;
        m_stalled = 0;
    } else {
        ++m_fruitless;
        // A failure that did not stall ends the stall run, so maxStalled counts only stalls in a
        // row.
        m_stalled = stalled ? m_stalled + 1 : 0;
    }
    if (m_fruitless >= m_policy.maxFruitless || m_stalled >= m_policy.maxStalled)
        return std::nullopt;
    if (m_policy.pauses.empty())
        return std::chrono::milliseconds(0);
    // With the default pauses, the first fruitless failure waits 1 s and the fourth waits 8 s. A
    // run of 0 uses the first pause.
    const std::size_t step = static_cast<std::size_t>(std::max(m_fruitless - 1, 0));
    return m_policy.pauses[std::min(step, m_policy.pauses.size() - 1)];
}
