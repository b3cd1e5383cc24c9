#pragma once

#include "platform/RetryPolicy.h"

#include <chrono>

// The program's retry counts with pauses of milliseconds, so a test that
// meets a fault ends in moments.
inline RetryPolicy QuickRetries()
{
    using std::chrono::milliseconds;
    RetryPolicy policy;
    policy.pauses = {milliseconds(10), milliseconds(20), milliseconds(40), milliseconds(80)};
    return policy;
}
