#pragma once
// The platform calls of the program's start-up and shut-down, each recorded
// in the platform call log (PlatformCallLog.h) under the platform's name and
// open to scripted failures. Calls that another stand-in owns (remote calls,
// reboot and module loading, the heap service) go on to it; the few that no
// other stand-in has yet (disc library start and drive mode, the file-service
// reset, the memory-card and pad libraries' start and end, the graphics
// synthesizer's display registers) keep their state here.
//
// Module loading by path reads the module file from the disc or the host
// first, as the console's loader does: a missing file or a file that is no
// module image fails (and is logged once per path, so a caller that retries
// without limit is seen to hang); a module image whose module this program
// does not contain loads without running anything.
#include <cstdint>

namespace boot {

// Disc drive media modes.
enum : int32_t { kCdMediaCD = 1, kCdMediaDVD = 2 };

// Remote-call layer: "sceSifInitRpc 0".
int32_t InitRpc();
// Disc library start: "sceCdInit 0"; 1, or 0 when it fails.
int32_t InitCdLibrary();
// Drive mode: "sceCdMmode 2"; 1, or 0 when it fails.
int32_t SetCdMediaMode(int32_t media);
int32_t GetCdMediaMode();   // 0 until set

// "sceSifRebootIop <image>": 1 when accepted, 0 when refused or when the
// image file is not on the disc.
int32_t RebootIop(const char* image);
// True when the last RebootIop or LoadModule failed for a reason no retry
// mends: the file is not on the disc or the host, is a directory, or is no
// module image. The failure's line (naming the host file looked for and the
// setting that moves it) is on the error stream by then. False after a
// success or a failure that may pass (a scripted failure, for one).
bool IsLastFailurePermanent();
// "sceSifSyncIop": 1 once the reboot has finished.
int32_t SyncIop();
// "sceSifInitIopHeap": binds the heap service (retries until it answers).
int32_t InitIopHeap();
// "sceSifAllocIopHeap <size>", "sceSifFreeIopHeap <address>".
uint32_t AllocIopHeap(uint32_t size);
int32_t FreeIopHeap(uint32_t address);
// "sceFsReset": file access binds anew to the rebooted I/O processor.
int32_t ResetFileService();
// "sceSifLoadModule <path>": the module ID, negative when the load failed.
int32_t LoadModule(const char* path);
// "sceSifLoadModuleBuffer <address>": a module image in I/O-processor memory.
int32_t LoadModuleBuffer(uint32_t address);
// "sceMcInit": the memory-card library; 0, negative when it fails.
int32_t InitMemoryCard();
bool IsMemoryCardLibraryStarted();
// "scePadEnd": the pad library; 1, 0 when it fails.
int32_t EndPad();
bool IsPadLibraryEnded();

// The graphics synthesizer's display registers: "GS BGCOLOR <value>" and
// "GS PMODE <value>". A display mode without its two read-circuit bits
// (0x1, 0x2) shows nothing.
void WriteGsBgcolor(uint64_t value);
void WriteGsPmode(uint64_t value);
uint64_t GetGsBgcolor();
uint64_t GetGsPmode();
bool IsDisplayBlank();

// For tests: the state above back to power-on (the call log is cleared on
// its own).
void ResetBootPlatformForTests();

}  // namespace boot
