/*
 * Checks ParseContentRange against Content-Range values. Full ranges are accepted, an unknown
 * total becomes -1, and an unsatisfied range gets first and last of -1. Values are refused when
 * last comes before first, the total is not above last, a part is missing, the unit is not bytes,
 * or a number is too large.
 */
#include "platform/ContentRange.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(ContentRangeTest, ReadsTheFormsServersSendAndRefusesTheRest)
{
    const struct {
        const char* value;
        std::optional<ContentRange> range;
    } cases[] = {
        {"bytes 100-999/1000", ContentRange{100, 999, 1000}},
        {"bytes 0-0/1", ContentRange{0, 0, 1}},
        {" bytes 5-9/* ", ContentRange{5, 9, -1}},
        {"bytes */1000", ContentRange{-1, -1, 1000}},
        {"bytes 100-999/500", std::nullopt},
        {"bytes 9-5/10", std::nullopt},
        {"bytes */*", std::nullopt},
        {"bytes 100-/1000", std::nullopt},
        {"bytes -5-9/10", std::nullopt},
        {"items 0-9/10", std::nullopt},
        {"bytes 0-9", std::nullopt},
        {"bytes 99999999999999999999-1/2", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseContentRange(c.value), c.range) << c.value;
}

}  // namespace
