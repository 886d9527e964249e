#pragma once
// The figures are read as min and median of repetitions
// (--benchmark_repetitions=3): the min is the run least disturbed by the
// machine's other work. Use: ->ComputeStatistics("min", MinOf).
#include <algorithm>
#include <vector>

inline double MinOf(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }
