#pragma once
// The I/O processor's modules. Every module the system can load (ours and
// the platform's stand-ins: SIO2MAN, PADMAN, LIBSD, SDRDRV, USBD, MCMAN,
// MCSERV) is registered here by its file name ("SYS\ZOVAUDIO.IRX") with its
// entry point and a reset that puts its global state back to load time.
// Registration objects only link themselves into a list, so they are safe as
// statics. A platform stand-in registered as a default gives way to a real
// module of the same file name. Loaded modules, their exported libraries and
// their state go away with the I/O processor's reboot.
#include <cstdint>
#include <string>
#include <vector>

namespace iop {

// What a module's entry answers: stay resident, or unload again.
enum : int32_t { RESIDENT_END = 0, NO_RESIDENT_END = 1 };

using IopModuleEntry = int32_t (*)(int32_t argc, char** argv);
using IopModuleReset = void (*)();

class CIopModuleRegistration {
public:
    CIopModuleRegistration(const char* fileName, const char* moduleName, IopModuleEntry entry,
                           IopModuleReset reset = nullptr, bool platformDefault = false);

    const char* mpFileName;     // "SYS\ZOVAUDIO.IRX"
    const char* mpModuleName;   // "ZOVAUDIO"
    IopModuleEntry mpfnEntry;
    IopModuleReset mpfnReset;
    bool mbPlatformDefault;
    CIopModuleRegistration* mpNext;
};

// The module a path names: its last components ("SYS\ZOVAUDIO.IRX") match a
// registered file name, without regard to case, '/' or '\', a device prefix
// ("cdrom0:\ZOVRNM\", "host:") or a version (";1"). nullptr when none does.
const CIopModuleRegistration* FindIopModule(const char* path);

// Module images: what a module file holds on the disc or the host here, a
// tag and the module's file name. The bytes of an image name their module.
std::vector<uint8_t> MakeIopModuleImage(const char* fileName);
const CIopModuleRegistration* FindIopModuleByImage(const uint8_t* bytes, uint32_t size);

// The replacement image the I/O processor reboots with: here a short text
// saying what it is, and only those bytes are one, so that an empty, cut or
// overwritten image is told from a whole one.
const std::string& IopReplacementImage();
bool IsIopReplacementImage(const uint8_t* bytes, size_t size);

// Runs the module's entry on the calling I/O-processor thread with the
// argument block (argLen bytes of NUL-terminated strings; argv[0] is the
// path). Answers the module ID (above 0), or a negative result. A module
// that is already resident is not started again: its ID is answered.
int32_t StartIopModule(const CIopModuleRegistration* module, const char* path, int32_t argLen, const char* args);

bool IsIopModuleResident(const char* moduleName);
// Names of the modules started since the reboot, in order.
std::vector<std::string> GetStartedIopModules();

// loadcore's library exports. Registering a name already registered fails.
struct iop_library_t {
    const char* name;
    uint16_t version;
    void* const* entries;
    int32_t count;
};
enum : int32_t { KE_LIBRARY_FOUND = -200 };
int32_t RegisterLibraryEntries(const iop_library_t* library);
const iop_library_t* QueryLibraryEntryTable(const char* name);

// The reboot's part: forgets started modules and libraries and runs every
// registered module's reset.
void ResetIopModules();

// Other stand-ins that keep I/O-processor state (the IEEE 1394 bus ...)
// register a reset run by the reboot after the threads have ended.
class CIopResetHook {
public:
    explicit CIopResetHook(void (*pfnReset)());
    void (*mpfnReset)();
    CIopResetHook* mpNext;
};
void RunIopResetHooks();

}  // namespace iop
