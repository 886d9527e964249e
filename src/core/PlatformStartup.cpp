#include "core/PlatformStartup.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/MemoryHooks.h"
#include "core/PS2IOUtility.h"
#include "core/StorageMedium.h"
#include "core/Value.h"
#include "platform/boot/BootPlatform.h"
#include "platform/boot/PlatformCallLog.h"
#include "platform/launcher/Launcher.h"
#include "storage/IlinkClient.h"
#include "storage/PlatformStore.h"

const char* const kBootModules[kBootModuleCount] = {
    "SYS\\SIO2MAN.IRX",   // pad library
    "SYS\\PADMAN.IRX",    // pad library
    "SYS\\LIBSD.IRX",     // sound-device library, used by ZOVAUDIO
    "SYS\\SDRDRV.IRX",    // sound driver reached by remote calls
    "SYS\\ZOVAUDIO.IRX",  // streaming audio
    "SYS\\USBD.IRX",      // USB driver
    "SYS\\ZOVUSB.IRX",    // USB mouse and keyboard
    "SYS\\MCMAN.IRX",     // memory-card library
    "SYS\\MCSERV.IRX",    // memory-card library
};

namespace {

constexpr uint32_t kStoreOpenExistingReadOnly = 6;   // must exist | read-only
constexpr int32_t kExitCodeArgument = 9;
constexpr uint32_t kRetriesWithoutPause = 100;

int32_t g_exitCode = 0;
int32_t g_launchArgc = 0;
char** g_launchArgv = nullptr;
// Holds the exit code's text when the launcher's own slot is too short.
char g_exitCodeText[16];

PFNDiscDriveCall g_pfnRequestDrive = nullptr;
PFNDiscDriveCall g_pfnReturnDrive = nullptr;

PFNGraphicsStartup g_pfnGraphicsStartup = nullptr;
PFNSoundClientStartup g_pfnSoundClientStartup = nullptr;

// Between the attempts of a boot step that may pass: the first ones at
// once, later ones after a millisecond, so no retry loop spins a core.
void PauseBeforeRetry(uint32_t attempt)
{
    if (attempt < kRetriesWithoutPause) std::this_thread::yield();
    else std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// A boot file that is missing or damaged stays so: the program ends with
// the loader's message already on the error stream.
void EndOnPermanentBootFailure()
{
    if (boot::IsLastFailurePermanent()) ExitProgram(kExitCodeBootFailed);
}

// The disc drive mode that goes with a storage medium; 0 keeps the mode.
int32_t DriveModeForMedium(uint8_t medium)
{
    switch (medium) {
        case kMediumDVD: return boot::kCdMediaDVD;
        case kMediumHost:
        case kMediumCD:
        case kMediumIEEE1394: return boot::kCdMediaCD;
        default: return 0;
    }
}

// On the IEEE 1394 medium the module file comes from the development host:
// through the store layer into I/O-processor memory, and loaded from there.
int32_t LoadIopModuleFromHost(const char* moduleName)
{
    CStorage* store = CreatePlatformStore(moduleName, kStoreOpenExistingReadOnly);
    if (!store) return 0;
    if (store->Open() != 0) {
        delete store;
        return 0;
    }
    boot::InitIopHeap();
    const uint32_t size = store->GetSize();
    const uint32_t address = boot::AllocIopHeap(size);
    store->Close();
    // Without room there is nothing to load into: address 0 is no block.
    if (address != 0) {
        ilink_LoadIopHeap(moduleName, address);
        boot::LoadModuleBuffer(address);
        boot::FreeIopHeap(address);
    }
    delete store;
    return 1;
}

// The exit code's text goes into the tenth launch argument, in place when
// the slot is long enough, otherwise the slot is pointed at our own copy:
// the launcher's buffer is only known to hold its current text.
void WriteExitCodeArgument(int32_t exitCode)
{
    std::snprintf(g_exitCodeText, sizeof g_exitCodeText, "%d", int(exitCode));
    char*& slot = g_launchArgv[kExitCodeArgument];
    if (slot && std::strlen(slot) >= std::strlen(g_exitCodeText)) std::strcpy(slot, g_exitCodeText);
    else slot = g_exitCodeText;
}

}  // namespace

int32_t PlatformStartup()
{
    boot::InitRpc();
    boot::InitCdLibrary();
    boot::SetCdMediaMode(boot::kCdMediaDVD);
    SetStorageMedium(kMediumDVD);

    for (uint32_t attempt = 0; !boot::RebootIop(kIopReplacementImage); ++attempt) {
        EndOnPermanentBootFailure();
        PauseBeforeRetry(attempt);
    }
    for (uint32_t attempt = 0; !boot::SyncIop(); ++attempt) PauseBeforeRetry(attempt);

    boot::InitRpc();
    boot::InitIopHeap();
    boot::InitCdLibrary();
    if (const int32_t mode = DriveModeForMedium(GetStorageMedium())) boot::SetCdMediaMode(mode);
    boot::ResetFileService();

    for (const char* module : kBootModules) LoadIopModule(module);
    boot::InitMemoryCard();

    RecordPlatformCall("InstallMemoryFunctions");
    InstallMemoryFunctions(MemoryManagerInitHook, MemoryManagerShutdownHook, MemoryManagerAllocateHook,
                           MemoryManagerAllocateAlignedHook, MemoryManagerReallocateHook, MemoryManagerFreeHook);
    // The static objects were built before main and wait in a list; their
    // registrations (class factories among them) happen here, after the hooks.
    RecordPlatformCall("RegisterStaticClasses");
    RegisterStaticClasses();

    if (g_pfnGraphicsStartup) g_pfnGraphicsStartup();

    RecordPlatformCall("SetIOAccessCallback CDAccessCallback");
    SetIOAccessCallback(CDAccessCallback);
    return g_pfnSoundClientStartup ? g_pfnSoundClientStartup() : 0;
}

void SetGraphicsStartup(PFNGraphicsStartup start) { g_pfnGraphicsStartup = start; }
void SetSoundClientStartup(PFNSoundClientStartup start) { g_pfnSoundClientStartup = start; }

const char* BuildIopModulePath(const char* moduleName, char* buffer, uint32_t size)
{
    const bool host = GetStorageMedium() == kMediumHost;
    std::snprintf(buffer, size, "%s%s%s", host ? "host:" : "cdrom0:\\ZOVRNM\\", moduleName ? moduleName : "",
                  host ? "" : ";1");
    return buffer;
}

int32_t LoadIopModule(const char* moduleName)
{
    if (GetStorageMedium() == kMediumIEEE1394) return LoadIopModuleFromHost(moduleName);
    char path[256];
    BuildIopModulePath(moduleName, path, sizeof path);
    // The console retries for as long as the loader refuses. A file that is
    // missing or no module image never loads, so that ends the program (the
    // loader has said which file and where).
    for (uint32_t attempt = 0; boot::LoadModule(path) < 0; ++attempt) {
        EndOnPermanentBootFailure();
        PauseBeforeRetry(attempt);
    }
    return 1;
}

void PlatformShutdown()
{
    boot::EndPad();
    // The static objects' destructors (class factories unregistering among
    // them) run when the process ends, the last constructed first; they find
    // the class manager gone and leave it alone.
    RecordPlatformCall("ReleaseClassManager");
    ReleaseClassManager();
    ShutdownValueHook();
    ShutdownLogHook();
    RecordPlatformCall("RemoveMemoryFunctions");
    RemoveMemoryFunctions();
    ReturnToDemoLauncher(g_exitCode);
}

void SetExitCode(int32_t code) { g_exitCode = code; }
int32_t GetExitCode() { return g_exitCode; }

void StoreExitCode(int32_t code)
{
    if (g_exitCode < kExitCodeRefused) g_exitCode = code;
}

void SetDiscDriveCalls(PFNDiscDriveCall request, PFNDiscDriveCall giveBack)
{
    g_pfnRequestDrive = request;
    g_pfnReturnDrive = giveBack;
}

void CDAccessCallback(uint8_t user)
{
    if (user == 1) {
        if (g_pfnRequestDrive) g_pfnRequestDrive();
    } else if (g_pfnReturnDrive) {
        g_pfnReturnDrive();
    }
}

int32_t ParseDemoDiscArguments(int32_t argc, char** argv, uint16_t* value1, uint16_t* value2, uint16_t* value3,
                               uint16_t* value4, uint16_t* value5, uint16_t* value6, uint16_t* value7,
                               uint16_t* value8)
{
    g_launchArgc = argc;
    g_launchArgv = argv;
    if (argc < 9 || !argv) return 1;
    uint16_t* values[8] = {value1, value2, value3, value4, value5, value6, value7, value8};
    for (int32_t i = 0; i < 8; ++i)
        if (values[i]) ParseDecimalArgument(argv[i + 1], values[i]);
    return 0;
}

void ParseDecimalArgument(const char* text, uint16_t* value)
{
    if (!value) return;
    *value = 0;
    if (!text) return;
    for (const char* c = text; *c; ++c) *value = uint16_t(*value * 10 + (*c - '0'));
}

void ReturnToDemoLauncher(int32_t exitCode)
{
    boot::WriteGsBgcolor(0);
    boot::WriteGsPmode(0);
    if (g_launchArgv && g_launchArgc > kExitCodeArgument) {
        WriteExitCodeArgument(exitCode);
        LoadExecPS2(kDemoLauncherProgram, g_launchArgc, g_launchArgv);
    }
    // Started without a launcher: nobody can read an argument slot, so the
    // exit code becomes the process's status.
    ExitProgram(exitCode);
}
