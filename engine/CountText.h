// Numbers and byte counts as the user reads them, and the texts of the
// page's size limit: one wording for the window's preview, the command line
// and the web page. Digits are grouped by three with commas, as the
// Japanese locale writes them, whatever the system's locale.
#pragma once

#include <cstdint>
#include <string>

struct TColourDifference;

// "312,455"; "-1,024".
std::string GroupedDigits(int64_t value);
std::string GroupedDigits(uint64_t value);

// "312,455 バイト"
std::string ByteCountText(int64_t bytes);

// What a page made under a size limit adds to its size: its colours'
// difference from the picture's, " (平均色差 1.2, 最大 4.8)".
std::string DifferenceText(const TColourDifference& difference);

// "98,304 バイト (平均色差 1.2, 最大 4.8)"
std::string LimitedByteCountText(int64_t bytes, const TColourDifference& difference);

// No page fits the limit: "上限 40,000 バイトに収まりません (最小 61,214 バイト)"
std::string SizeLimitMessage(int64_t maxBytes, int64_t smallest);
