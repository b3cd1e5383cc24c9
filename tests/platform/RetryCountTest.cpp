/*
 * Drives a RetryCount with the default RetryPolicy through scripted runs of failed attempts and
 * checks the pause after each one, or that it gives up. Each Attempt is turned into the two flags
 * Failed takes: whether bytes arrived and whether the transfer stalled. The runs show pauses
 * doubling from 1 s to 8 s over fruitless or stalled attempts. It gives up at the fifth such
 * attempt or at a second stall in a row, and progress restarts both counts with a 1 s pause.
 */
#include "platform/RetryCount.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

namespace {

enum class Attempt { Fruitless, Progress, Stall, StallWithBytes };

struct CountCase {
    const char* name;
    std::vector<Attempt> attempts;
    // The pause after each attempt; 0 s: given up there (the last one).
    std::vector<std::chrono::milliseconds> pauses;
};

void PrintTo(const CountCase& c, std::ostream* os)
{
    *os << c.name;
}

class RetryCountTest : public ::testing::TestWithParam<CountCase> {};

TEST_P(RetryCountTest, PausesAndGivesUpAsThePolicySays)
{
    const CountCase& c = GetParam();
    ASSERT_EQ(c.attempts.size(), c.pauses.size());
    RetryCount count{RetryPolicy{}};
    for (std::size_t i = 0; i < c.attempts.size(); ++i) {
        const Attempt a = c.attempts[i];
        // StallWithBytes sets both flags. TrickleStallsTwice shows the stall still counts, so a
        // second one in a row gives up despite the bytes.
        const auto pause = count.Failed(a == Attempt::Progress || a == Attempt::StallWithBytes,
                                        a == Attempt::Stall || a == Attempt::StallWithBytes);
        ASSERT_EQ(pause.has_value(), c.pauses[i] != std::chrono::milliseconds::zero()) << "attempt " << i + 1;
        if (pause) {
            EXPECT_EQ(*pause, c.pauses[i]) << "attempt " << i + 1;
        }
    }
    // Attempts counts every call, including the one that gave up.
    EXPECT_EQ(count.Attempts(), static_cast<int>(c.attempts.size()));
}

// The runs, their pauses written in seconds.
std::vector<CountCase> CountRuns()
{
    using namespace std::chrono_literals;
    constexpr auto F = Attempt::Fruitless;
    constexpr auto P = Attempt::Progress;
    constexpr auto S = Attempt::Stall;
    constexpr auto SB = Attempt::StallWithBytes;
    return {
        CountCase{"RefusedFiveTimes", {F, F, F, F, F}, {1s, 2s, 4s, 8s, 0s}},
        CountCase{"TwoStallsInARow", {S, S}, {1s, 0s}},
        // A trickle brings bytes but stalls: never progress.
        CountCase{"TrickleStallsTwice", {SB, SB}, {1s, 0s}},
        CountCase{"StallsApartDoNotAddUp", {S, F, S, F, F}, {1s, 2s, 4s, 8s, 0s}},
        CountCase{"ProgressStartsBothRunsAgain", {F, F, F, F, P, F, S, S}, {1s, 2s, 4s, 8s, 1s, 1s, 2s, 0s}},
        CountCase{"ProgressThenFiveFruitless", {S, P, F, F, F, F, F}, {1s, 1s, 1s, 2s, 4s, 8s, 0s}},
        CountCase{"EveryCutBringsMore", {P, P, P, P, P, P, P, P}, {1s, 1s, 1s, 1s, 1s, 1s, 1s, 1s}},
    };
}

INSTANTIATE_TEST_SUITE_P(
    Runs, RetryCountTest, ::testing::ValuesIn(CountRuns()),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
