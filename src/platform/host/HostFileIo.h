#pragma once
// Stand-in for the platform's file access on "host:" and "host0:" paths
// (and read-only on "cdrom0:" disc paths). Host names map under a host root
// directory: '\' becomes '/', and each name is matched without regard to
// case when no exact match exists. A name that would leave the root (a ".."
// component, an absolute path, a drive letter, a link to a place outside)
// fails like a missing file.
// Handles are small non-negative numbers; failures are negative. Tests can
// make reads and seeks fail and can count the open handles.
#include <cstdint>
#include <filesystem>
#include <string>

// Open flags.
enum : int {
    SCE_RDONLY = 0x0001,
    SCE_WRONLY = 0x0002,
    SCE_RDWR = 0x0003,
    SCE_CREAT = 0x0200,
    SCE_TRUNC = 0x0400,
};

// Seek origins.
enum : int { SCE_SEEK_SET = 0, SCE_SEEK_CUR = 1, SCE_SEEK_END = 2 };

// Failure results.
enum : int {
    kHostErrorNotFound = -2,
    kHostErrorIo = -5,
    kHostErrorBadHandle = -9,
    kHostErrorInvalid = -22,
};

int sceOpen(const char* name, int flags);
int sceClose(int fd);
// The new offset from the file's start, or a failure.
int sceLseek(int fd, int offset, int whence);
// Bytes moved (fewer at the end of the file), or a failure.
int sceRead(int fd, void* buffer, int count);
int sceWrite(int fd, const void* buffer, int count);

// The directory behind "host:": ZOV_HOST_ROOT, else a directory "host" of
// its own beside the sample disc. When a root is first taken (or set), the
// output temporaries (ListedTemporary.h: the whole-file writer's below, a
// sound file's written there) that a run stopped without a chance to clean
// up (SIGKILL, a power cut) left in it are removed: those no run holds.
std::filesystem::path GetHostRoot();
void SetHostRoot(const std::filesystem::path& root);
// Takes the root at the program's start, so what runs killed outright left
// there goes then, without making a root that is not there yet.
void RemoveAbandonedHostTemporaries();

// Where a host name (without the "host:" prefix) lands under the root;
// false for a name that would leave it. Links are resolved as the opens
// resolve them, so the path holds none of the links it went through.
bool HostResolvePath(const std::string& name, std::filesystem::path& file);
// The same mapping under another root (the IEEE 1394 host peer serves its
// own).
bool HostResolvePathUnder(const std::filesystem::path& root, const std::string& name, std::filesystem::path& file);
// Opens a host name beneath a root with open(2) flags and answers the
// descriptor, or -1. Every component is opened relative to its directory
// without following links; a link is followed only where its target stays
// beneath the root (a relative target that does not climb above it), so no
// name, link or dangling link reads, writes or creates a file outside.
int HostOpenBeneath(const std::filesystem::path& root, const std::string& name, int openFlags, unsigned mode = 0666);

// Writes a whole file for a host name (without the "host:" prefix) beneath
// the host root: the bytes go to a new file of a random name beside the
// target, made exclusively (so no file or link planted under any name is
// opened or followed), which is renamed over the target once every byte is
// written and closed. A run stopped by SIGINT, SIGTERM, SIGHUP or SIGQUIT
// meanwhile removes the temporary first. A target that exists and is not a
// regular file is refused and left alone. False with one line in error that names the full
// path and why (the root missing or not a directory, a name that leaves the
// root, a directory that refuses the file, a failed write).
bool HostWriteWholeFile(const std::string& name, const void* data, size_t size, std::string& error);
// The same for a file of size bytes made piece by piece: fill puts the
// count bytes of the file from offset at out (count at most
// kHostWholeFilePiece), so a caller writes without a copy of the whole
// file. Whole files are written one at a time, each through the walk and
// storage the last one used: once they have grown, a write takes nothing
// from the heap (component names of up to 15 characters).
constexpr size_t kHostWholeFilePiece = 16384;
using PFNHostFillPiece = void (*)(void* context, size_t offset, uint8_t* out, size_t count);
bool HostWriteWholeFile(const std::string& name, size_t size, PFNHostFillPiece fill, void* context,
                        std::string& error);

// Test seams. Failing reads answer kHostErrorIo; short reads deliver half
// the request; failing seeks answer kHostErrorIo. Each counts down per call.
void HostFailNextReads(uint32_t count);
void HostShortenNextReads(uint32_t count);
void HostFailNextSeeks(uint32_t count);
uint32_t HostOpenHandleCount();
