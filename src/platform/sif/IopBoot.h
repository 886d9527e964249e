#pragma once
// The main program's hold on the I/O processor as a whole: reboot, module
// loading and the I/O-processor heap service. Loading and the heap are
// services on the I/O processor itself (remote-call servers on threads of
// their own, up after every boot), so a module's entry point runs on an
// I/O-processor thread, as the modules expect. The platform's own modules
// are stand-ins registered here as defaults.
#include <cstdint>

// Reboots the I/O processor with a replacement image (only its name counts
// here): every thread ends, every server, module, library, allocation and
// software register goes, and the boot services start again. 1 when
// accepted, 0 when refused (test seam).
int32_t sceSifRebootIop(const char* image);
// 1 once the reboot has finished, 0 while it runs (test seam).
int32_t sceSifSyncIop();

// Loads a module by path ("cdrom0:\ZOVRNM\SYS\ZOVAUDIO.IRX;1",
// "host:SYS\ZOVAUDIO.IRX") or from a module image in I/O-processor memory,
// with an argument block of argLen bytes. Answers the module ID, or a
// negative result when no such module exists or the image is no module.
int32_t sceSifLoadModule(const char* path, int32_t argLen, const char* args);
int32_t sceSifLoadModuleBuffer(uint32_t iopAddr, int32_t argLen, const char* args);

// The heap service: binding retries until the service answers (0). Alloc
// answers an I/O-processor address, 0 when there is no room; Free 0 or -1.
int32_t sceSifInitIopHeap();
uint32_t sceSifAllocIopHeap(uint32_t size);
int32_t sceSifFreeIopHeap(uint32_t addr);

// Server numbers of the boot services.
constexpr uint32_t kSifLoadfileServer = 0x80000006;
constexpr uint32_t kSifHeapServer = 0x80000003;

// Test seams: refuse the next n reboot requests; report the next n syncs as
// still running; how many reboots were accepted.
void SetIopRebootRefusals(int32_t n);
void SetIopSyncPolls(int32_t n);
int32_t GetIopRebootCount();

// For tests: the whole I/O-processor world back to power-on (threads ended
// and joined, servers, modules, memory, registers, commands, stand-ins) and
// the real clock back. The boot services start again on first use.
void ResetIopForTests();
