// Lets a benchmark file ask the shared main to print, after the run, the
// real time per iteration of one benchmark divided by that of another:
//
//   static const BenchRatio kRatio("export / plain write", "BM_Export", "BM_PlainWrite");
#pragma once

#include <string>
#include <vector>

struct BenchRatio {
    BenchRatio(std::string label, std::string numerator, std::string denominator);

    std::string label;
    std::string numerator;  // function name, with "/args" if it has any
    std::string denominator;

    static std::vector<BenchRatio>& All();
};
