#pragma once
// What the benchmarks that set the GL library against Mesa share: drawing
// in alternating timed rounds, and counting the pixels two pictures differ
// in.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <vector>

// The least wall and process processor time of one draw over the rounds.
struct SDrawTimes {
    double wall = 1e30;
    double cpu = 1e30;
};

inline double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
}

inline double WallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// One round: draws for at least 50 ms, then the times per draw. Mesa's
// drawing thread counts in the process's processor time.
template <class TDraw>
void TimeRound(TDraw draw, SDrawTimes& best)
{
    const double wallStart = WallSeconds();
    const double cpuStart = ProcessCpuSeconds();
    int draws = 0;
    double wall = 0.0;
    do {
        draw();
        ++draws;
        wall = WallSeconds() - wallStart;
    } while (wall < 0.05);
    const double cpu = ProcessCpuSeconds() - cpuStart;
    best.wall = std::min(best.wall, wall / draws);
    best.cpu = std::min(best.cpu, cpu / draws);
}

// Pixels of which some channel differs by more than `levels`.
inline int64_t PixelsDiffering(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int levels)
{
    int64_t count = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        for (int shift = 0; shift < 32; shift += 8)
            if (std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF)) > levels) {
                ++count;
                break;
            }
    return count;
}
