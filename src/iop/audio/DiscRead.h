#pragma once
// The stream threads' reads: whole sectors from the disc into an arena
// buffer, and bytes from a host file.
#include <cstdint>

namespace zovaudio {

// Bytes in one disc sector.
constexpr uint32_t kSectorBytes = 2048;

// A read that keeps failing gives up after this many tries, so that the
// stream can end instead of its thread retrying for ever.
constexpr uint32_t kCdReadTries = 8;

// Reads sectors from the channel's next sector (mulReadSector) into the
// arena buffer, holding the drive, retrying failed reads; synchronous waits
// for the drive to finish. Answers the sector count and advances the next
// sector, or 0 when the read never succeeded or the buffer is not in the
// arena.
uint32_t UtilCDRead(uint32_t buffer, uint32_t sectors, uint32_t channel, bool synchronous);

// Waits until the drive has finished its last command, giving the processor
// up at each poll.
void UtilWaitCdIdle();

// Bytes read from a host file into the arena buffer (negative on error).
int32_t UtilDiskRead(int32_t fd, uint32_t buffer, int32_t size);

}  // namespace zovaudio
