#include "platform/StallWatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Clock = StallWatch::Clock;

struct Sending {
    std::chrono::milliseconds at;
    std::size_t bytes;
};

struct StallFlowCase {
    const char* name;
    // What arrives when, from the transfer's start (a 60 s window, 1,024 bytes/s).
    std::vector<Sending> sends;
    // When the stall must be seen, looked at every 10 ms; nothing: never
    // within the 300 s looked at.
    std::optional<std::chrono::milliseconds> stalledBy;
    // ...and not before this.
    std::chrono::milliseconds notBefore;
};

void PrintTo(const StallFlowCase& c, std::ostream* os)
{
    *os << c.name;
}

class StallWatchTest : public ::testing::TestWithParam<StallFlowCase> {};

std::vector<Sending> Every(std::chrono::milliseconds step, std::chrono::milliseconds until, std::size_t bytes,
                           std::chrono::milliseconds from = {})
{
    std::vector<Sending> sends;
    for (auto at = from; at < until; at += step)
        sends.push_back({at, bytes});
    return sends;
}

TEST_P(StallWatchTest, FoundOneWindowAfterTheFlowDropped)
{
    using namespace std::chrono_literals;
    const StallFlowCase& c = GetParam();
    const Clock::time_point start{};
    StallWatch watch(60, 1024, start);
    std::size_t next = 0;
    std::optional<std::chrono::milliseconds> stalledAt;
    for (auto now = 0ms; now <= 300s && !stalledAt; now += 10ms) {
        while (next < c.sends.size() && c.sends[next].at <= now)
            watch.Moved(c.sends[next++].bytes, start + now);
        if (watch.Stalled(start + now))
            stalledAt = now;
    }
    if (!c.stalledBy) {
        EXPECT_FALSE(stalledAt) << "stalled at " << stalledAt->count() << " ms";
        return;
    }
    ASSERT_TRUE(stalledAt) << "never stalled";
    EXPECT_LE(*stalledAt, *c.stalledBy);
    EXPECT_GE(*stalledAt, c.notBefore);
}

// The flows, in seconds from the transfer's start.
std::vector<StallFlowCase> StallFlows()
{
    using namespace std::chrono_literals;
    const auto kSlot = std::chrono::duration_cast<std::chrono::milliseconds>(60s) / StallWatch::kSlots + 1ms;
    return {
        StallFlowCase{"NothingAtAll", {}, 60s + kSlot, 60s},
        // Late in the first window: the old back-to-back windows judged it
        // only at the end of the second one, 120 s in.
        StallFlowCase{"SilenceAfterALateBurst", {{50s, 10'000'000}}, 110s + kSlot, 110s},
        StallFlowCase{"SilenceAfterAnEarlyBurst", {{1s, 10'000'000}}, 61s + kSlot, 61s},
        StallFlowCase{"OneBytePerSecond", Every(1s, 300s, 1), 60s + kSlot, 60s},
        StallFlowCase{"JustUnderTheFloor", Every(100ms, 300s, 100), 60s + kSlot, 60s},
        StallFlowCase{"SlowingDown", [] {
                          auto sends = Every(100ms, 100s, 200);
                          const auto slow = Every(1s, 300s, 100, 100s);
                          sends.insert(sends.end(), slow.begin(), slow.end());
                          return sends;
                      }(),
                      // 2,000 bytes/s, then 100: the last 60 s fall under the floor at about 131 s.
                      133s, 130s},
        StallFlowCase{"SteadyAtTheFloor", Every(100ms, 300s, 103), std::nullopt, 0s},
        StallFlowCase{"BurstsWithPauses", Every(30s, 300s, 70'000), std::nullopt, 0s},
    };
}

INSTANTIATE_TEST_SUITE_P(
    Flows, StallWatchTest, ::testing::ValuesIn(StallFlows()),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
