#pragma once
// The figures are read as min and median of repetitions
// (--benchmark_repetitions=3): the min is the run least disturbed by the
// machine's other work. Use: ->ComputeStatistics("min", MinOf).
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <vector>

inline double MinOf(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

// The calling thread's processor time in seconds, for benchmarks that time
// part of an iteration by hand (UseManualTime): the machine's other work
// does not count.
inline double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The machine's load average over the last minute, for the figures of a
// loaded machine to be read beside it (-1 where it cannot be read).
inline double LoadAverage()
{
    double load[1] = {-1.0};
    return getloadavg(load, 1) == 1 ? load[0] : -1.0;
}
