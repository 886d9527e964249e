#pragma once
// The program's first and last acts. PlatformStartup brings the I/O
// processor up with the game's replacement image and the nine boot modules,
// then the engine's lowest services (memory hooks, static registrations, the
// GL library, the disc-access callback, the sound client). PlatformShutdown tears them down in
// reverse and leaves through the disc launcher with the exit code. Beside
// them: the exit code, the launch vector of a disc launcher and the callback
// that lends the disc drive to the streaming-audio module.
#include <cstdint>

// The image the I/O processor reboots with, whatever the medium.
constexpr const char* kIopReplacementImage = "cdrom0:\\ZOVRNM\\SYS\\IOPRP.IMG;1";
// The program that started the game and gets control back at the end.
constexpr const char* kDemoLauncherProgram = "cdrom0:\\SCE_DD\\SCE_DD.ELF;1";

// The boot modules in load order ("SYS\SIO2MAN.IRX" ...).
constexpr uint32_t kBootModuleCount = 9;
extern const char* const kBootModules[kBootModuleCount];

// The whole start-up; nothing is reported here. The result is the sound
// client's start-up result, 0 when no sound client is in its slot.
int32_t PlatformStartup();

// The start-up's two slots for what stands above core: the graphics start
// (the GL library, right after the static registrations) and the sound
// client's start (last, after the disc-access callback). gl/ and media/
// fill them from their registration functions (EnlistGLClasses,
// EnlistMediaAudioClientClasses), so the program's class list fills both
// before PlatformStartup; an empty slot is skipped. Null empties a slot.
using PFNGraphicsStartup = void (*)();
using PFNSoundClientStartup = int32_t (*)();
void SetGraphicsStartup(PFNGraphicsStartup start);
void SetSoundClientStartup(PFNSoundClientStartup start);

// The module's path for the storage medium: "host:" + name on the host,
// "cdrom0:\ZOVRNM\" + name + ";1" elsewhere.
const char* BuildIopModulePath(const char* moduleName, char* buffer, uint32_t size);
// Loads one module, repeating the request while the loader refuses it (on
// the IEEE 1394 medium the file comes through the store layer instead, and a
// missing file answers 0). 1 when the module was handed over.
int32_t LoadIopModule(const char* moduleName);

// Pads, class manager, value and log hooks, memory hooks, then the launcher.
[[noreturn]] void PlatformShutdown();

// The program's own exit codes (README "Exit codes"). They are those of
// sysexits, so that a status never reads both as one of the program's
// failures and as one of the game flow's ends (0 to 5).
enum : int32_t {
    kExitCodeRefused = 64,       // EX_USAGE: an argument or setting refused; nothing booted
    kExitCodeBootFailed = 66,    // EX_NOINPUT: a boot file missing or damaged
    kExitCodeUnavailable = 69,   // EX_UNAVAILABLE: the window asked for (ZOV_VIDEO=window) cannot be had
    kExitCodeStartFailed = 70,   // EX_SOFTWARE: the game could not start, or stopped on an error
    kExitCodeOutputFailed = 73,  // EX_CANTCREAT: a screen shot or the sound output could not be written
};

// SetExitCode stores the code as it is (a run, or a test, beginning again).
void SetExitCode(int32_t code);
int32_t GetExitCode();
// How the run ended, for the platform shut-down. A failure of the program
// itself (64 and up) says more than how the game ended, and the first one
// says where things went wrong: once a failure is stored, nothing stored
// later replaces it, and it is the exit code whatever the game flow stores
// as the game's end afterwards.
void StoreExitCode(int32_t code);

// Disc access lends the drive: flag 1 asks the streaming-audio module for
// it, any other flag hands it back. The sound client connects its two calls
// with SetDiscDriveCalls; none are connected until it does.
using PFNDiscDriveCall = int32_t (*)();
void SetDiscDriveCalls(PFNDiscDriveCall request, PFNDiscDriveCall giveBack);
void CDAccessCallback(uint8_t user);

// Keeps the launch vector; with nine arguments or more converts arguments 1
// to 8 into the values (0 then), else answers 1 and converts nothing.
int32_t ParseDemoDiscArguments(int32_t argc, char** argv, uint16_t* value1, uint16_t* value2, uint16_t* value3,
                               uint16_t* value4, uint16_t* value5, uint16_t* value6, uint16_t* value7,
                               uint16_t* value8);
// value = value * 10 + (c - '0') for each character, in 16-bit arithmetic;
// characters are not checked to be digits. A null text gives 0.
void ParseDecimalArgument(const char* text, uint16_t* value);

// Blanks the display, writes the exit code into the tenth launch argument
// and executes the launcher. A run without such an argument slot ends with
// the exit code as its process status.
[[noreturn]] void ReturnToDemoLauncher(int32_t exitCode);
