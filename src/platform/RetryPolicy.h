#pragma once

#include <chrono>
#include <vector>

// When a failed transfer is tried again and when it is given up.
struct RetryPolicy {
    // The pauses before the first, second, ... retry in a row without
    // progress; the last one repeats.
    std::vector<std::chrono::milliseconds> pauses{std::chrono::seconds(1), std::chrono::seconds(2),
                                                  std::chrono::seconds(4), std::chrono::seconds(8)};
    // Given up after this many attempts in a row that brought no new bytes...
    int maxFruitless = 5;
    // ...or this many in a row that stalled or timed out.
    int maxStalled = 2;
};
