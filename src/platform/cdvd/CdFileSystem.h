#pragma once
// Stand-in for the disc-drive library's file search and sector reads. A
// directory stands in for the disc: each regular file under it gets a stable,
// contiguous extent of 2048-byte sectors (files in the order of their
// upper-cased paths), so a search and a sector read agree about every byte.
// Disc paths such as "\ZOVRNM\ZUDADUVE.CD;1" drop the version, turn '\' into
// '/' and match names without regard to case. Reads complete at once; tests
// can make them fail and can read back which sectors were asked for.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

constexpr uint32_t kCdSectorSize = 2048;

// The file search's answer: start sector and length in bytes.
struct sceCdlFILE {
    uint32_t lsn = 0;
    uint32_t size = 0;
    char name[16] = {};
    uint8_t date[8] = {};
};

// Read mode: retry count, spindle control, data pattern (0: 2048-byte sectors).
struct sceCdRMode {
    uint8_t trycount = 0;
    uint8_t spindlctrl = 0;
    uint8_t datapattern = 0;
    uint8_t pad = 0;
};

// Answers of the drive.
enum : int {
    kCdReady = 2,          // sceCdDiskReady: the drive can take a command
    kCdNotReady = 6,
    kCdErrorNone = 0,      // sceCdGetError
    kCdErrorRead = 0x30,   // a sector could not be read
};

// 1 when the path names a file on the disc (fp gets its extent), else 0.
int sceCdSearchFile(sceCdlFILE* fp, const char* name);
// Starts a read of whole sectors into buffer; 1 when the command was taken.
// The outcome is sceCdGetError's once sceCdSync reports completion. A file
// that cannot be read, or that shrank since the disc was laid out, fails the
// read as a damaged disc does (kCdErrorRead), and the sectors from the one
// that failed on are zeros, never what the buffer held.
int sceCdRead(uint32_t lsn, uint32_t sectors, void* buffer, const sceCdRMode* mode);
// mode 1 polls: 0 when the last command is complete, 1 while it runs.
int sceCdSync(int mode);
int sceCdDiskReady(int mode);
// The error of the last read (kCdErrorNone when it succeeded).
int sceCdGetError();

// The directory that stands for the disc: ZOV_DISC_ROOT, else "data/disc"
// relative to the working directory. Setting it forgets the sector layout.
std::filesystem::path GetDiscRoot();
void SetDiscRoot(const std::filesystem::path& root);
// The source tree's sample disc, the root used when ZOV_DISC_ROOT is unset.
std::filesystem::path SampleDiscRoot();
// A disc whose registry is there but neither its base pack nor its index (a
// sample disc before `make disc`, or a disc copied without its made files):
// every step of its boot would fail in turn. The line that says so of the
// disc at the root (naming `make disc` only for the sample disc, which that
// makes); empty for any other disc.
std::string DescribeUnmadeDisc(const std::filesystem::path& root, const std::filesystem::path& sample);

// The file that a disc path names ("cdrom0:" prefix allowed); false when the
// disc has no such file.
bool CdResolveDiscPath(const std::string& discPath, std::filesystem::path& file);
// Where the disc path's file would be on the host (under the disc root, in
// the path's case), found or not: for messages.
std::filesystem::path CdHostPathOf(const std::string& discPath);

// A name not found makes the stand-in look for files added to its directory
// since it was laid out. Between CdBeginSearchBatch and CdEndSearchBatch
// (nested pairs count once) that look happens at most once, so that a caller
// searching many names, some not on the disc, scans the disc once.
void CdBeginSearchBatch();
void CdEndSearchBatch();

// Test seams: how often the directory was scanned; the next count reads fail with kCdErrorRead; the read
// commands asked of the drive, in order (the last kCdReadLogCapacity of them); how often a read opened a file
// (the file a read ends in stays open for the next).
struct CdReadRecord {
    uint32_t lsn;
    uint32_t sectors;
};
constexpr size_t kCdReadLogCapacity = 1024;
void CdFailNextReads(uint32_t count);
// Keeps the drive busy for the next count polls: sceCdSync(1) answers 1 and
// sceCdDiskReady answers kCdNotReady, each poll using one up. A blocking
// sceCdSync(0) waits the rest out.
void CdBusyForPolls(uint32_t count);
std::vector<CdReadRecord> CdGetReadLog();
void CdClearReadLog();
uint32_t CdScanCount();
uint32_t CdOpenCount();
