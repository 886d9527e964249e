#pragma once
// Stand-in for the disc-drive library's streaming reads: a ring of sectors
// in I/O-processor memory that the drive fills from a start sector on, and
// from which the program takes whole sectors without waiting. The sectors
// are those of the disc stand-in (CdFileSystem.h), so a stream started at a
// file's first sector reads that file's bytes. Tests can shorten reads, make
// them fail, and make the stop fail.
#include <cstdint>

#include "platform/cdvd/CdFileSystem.h"

// Read modes of sceCdStRead.
enum : uint32_t { STMNBLK = 0, STMBLK = 1 };

// Sets the stream up over bankCount banks of sectorCount sectors in all, at
// iopBuffer (an I/O-processor address, 16-byte aligned, room for
// sectorCount sectors). 1 when taken, 0 when the buffer does not fit the
// I/O processor's memory or the counts are not whole.
int sceCdStInit(uint32_t sectorCount, uint32_t bankCount, uint32_t iopBuffer);
// Starts streaming at lsn. 1, or 0 before sceCdStInit.
int sceCdStStart(uint32_t lsn, const sceCdRMode* mode);
// Takes up to sectors sectors into buffer and answers how many came;
// *error gets the drive's error code (kCdErrorNone when none). The stand-in
// reads at once, so both modes behave alike; a read past the disc's last
// sector delivers what lies before it and reports kCdErrorRead.
int sceCdStRead(uint32_t sectors, uint32_t* buffer, uint32_t mode, uint32_t* error);
// Stops streaming: 1, or 0 when the drive refuses (see the seam).
int sceCdStStop();

// Test seams: the next count reads deliver at most sectors sectors; the next
// count reads deliver nothing and report kCdErrorRead; the next count stops
// fail. Whether a stream runs, and the stream back to its power-on state.
void CdStreamShortenNextReads(uint32_t count, uint32_t sectors);
void CdStreamFailNextReads(uint32_t count);
void CdStreamFailNextStops(uint32_t count);
bool CdStreamIsRunning();
void ResetCdStream();
