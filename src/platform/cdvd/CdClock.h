#pragma once
// Stand-in for the disc-drive library's real-time clock call. The clock is
// read as binary-coded-decimal bytes in the order second, minute, hour, day,
// month, year (two digits). Tests replace the source to script a reading or
// a failure.
#include <array>
#include <cstdint>
#include <functional>

using CdClockBytes = std::array<uint8_t, 6>;

// Answers 1 on success (as the platform's call does), 0 when the clock
// cannot be read.
int32_t CdReadClock(CdClockBytes& bytes);

// Replaces the clock source; an empty function restores the host clock.
void SetCdClockSource(std::function<int32_t(CdClockBytes&)> source);
