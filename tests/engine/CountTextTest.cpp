#include <gtest/gtest.h>

#include <cstdint>

#include "engine/CountText.h"
#include "engine/SizeLimit.h"

TEST(CountText, DigitsGroupedByThree)
{
    const struct {
        int64_t value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {1000, "1,000"},
        {312455, "312,455"},
        {-1024, "-1,024"},
        {INT64_MIN, "-9,223,372,036,854,775,808"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GroupedDigits(c.value), c.text) << c.value;
    EXPECT_EQ(GroupedDigits(UINT64_MAX), "18,446,744,073,709,551,615");
}

TEST(CountText, ByteCountsAndTheLimitsTexts)
{
    EXPECT_EQ(ByteCountText(312455), "312,455 バイト");
    // An exact half goes up, as the window's texts always had it; a value
    // just below one (2.65 is 2.6499...) goes down.
    EXPECT_EQ(DifferenceText({1.25, 2.65}), " (平均色差 1.3, 最大 2.6)");
    EXPECT_EQ(LimitedByteCountText(98304, {0.04, 12.96}), "98,304 バイト (平均色差 0.0, 最大 13.0)");
    EXPECT_EQ(SizeLimitMessage(40000, 61214), "上限 40,000 バイトに収まりません (最小 61,214 バイト)");
}
