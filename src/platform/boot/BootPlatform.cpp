#include "platform/boot/BootPlatform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/Log.h"
#include "platform/boot/PlatformCallLog.h"
#include "platform/cdvd/CdFileSystem.h"
#include "platform/host/HostFileIo.h"
#include "platform/host/ShownText.h"
#include "platform/iop/IopModules.h"
#include "platform/memcard/LibMc.h"
#include "platform/pad/Pad.h"
#include "platform/sif/IopBoot.h"
#include "platform/sif/SifRpc.h"

namespace boot {
namespace {

constexpr uint64_t kPmodeReadCircuits = 0x3;
// What the launcher left on screen: read circuit 1 shown.
constexpr uint64_t kPmodeAtStart = 0x1;
// A module file larger than this is no module image of ours.
constexpr std::uintmax_t kMaxModuleFileSize = 64 * 1024;
// The ID answered for a module image whose module this program lacks.
constexpr int32_t kForeignModuleId = 0x7FFF;

struct SBootState {
    std::atomic<int32_t> cdMediaMode{0};
    std::atomic<bool> cdStarted{false};
    std::atomic<bool> mcStarted{false};
    std::atomic<bool> padEnded{false};
    std::atomic<uint64_t> gsBgcolor{0};
    std::atomic<uint64_t> gsPmode{kPmodeAtStart};
    std::mutex mu;
    std::set<std::string> reported;   // paths whose failure was logged
    std::atomic<bool> lastFailurePermanent{false};
};

SBootState& State()
{
    static SBootState* state = new SBootState;
    return *state;
}

// Logs a failure once per path: retrying callers would repeat it forever.
void ReportOnce(uint8_t level, const std::string& path, const std::string& what)
{
    SBootState& state = State();
    {
        std::lock_guard<std::mutex> lock(state.mu);
        if (!state.reported.insert(path).second) return;
    }
    Log(level, "%s: %s", host::CShownText(path).c_str(), what.c_str());
}

std::string Upper(std::string text)
{
    for (char& c : text) c = c == '/' ? '\\' : char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    return text.size() >= n && Upper(text.substr(0, n)) == Upper(prefix);
}

// The file a device path names on the disc or the host.
bool ResolveDevicePath(const std::string& path, std::filesystem::path& file)
{
    if (StartsWithNoCase(path, "cdrom0:")) return CdResolveDiscPath(path, file);
    for (const char* device : {"host0:", "host:"})
        if (StartsWithNoCase(path, device)) return HostResolvePath(path.substr(std::strlen(device)), file);
    return false;
}

// Read with the system's calls: a stream would set up the C++ locale and a
// buffer of its own at the boot's first module, for a few bytes read once.
bool ReadSmallFile(const std::filesystem::path& file, std::vector<uint8_t>& bytes)
{
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    bool read = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && std::uintmax_t(info.st_size) <= kMaxModuleFileSize;
    if (read) {
        bytes.resize(size_t(info.st_size));
        for (size_t done = 0; read && done < bytes.size();) {
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            read = n > 0;
            if (read) done += size_t(n);
        }
    }
    close(fd);
    return read;
}

// The module file name an image holds ("SYS\ZOVAUDIO.IRX"), when the bytes
// are a module image at all.
bool ImageModuleName(const std::vector<uint8_t>& bytes, std::string& name)
{
    const std::vector<uint8_t> empty = iop::MakeIopModuleImage("");
    const size_t tag = empty.size() - 1;   // the image of no name: tag and NUL
    if (bytes.size() <= tag || std::memcmp(bytes.data(), empty.data(), tag) != 0) return false;
    const void* nul = std::memchr(bytes.data() + tag, '\0', bytes.size() - tag);
    if (!nul) return false;
    name.assign(reinterpret_cast<const char*>(bytes.data() + tag), static_cast<const uint8_t*>(nul) - bytes.data() - tag);
    return !name.empty();
}

// The image's module name is the path's tail: "...\SYS\ZOVAUDIO.IRX;1".
bool ImageMatchesPath(const std::string& imageName, const std::string& path)
{
    std::string canonical = Upper(path);
    const size_t semicolon = canonical.rfind(';');
    if (semicolon != std::string::npos) canonical.erase(semicolon);
    const std::string name = Upper(imageName);
    if (canonical.size() < name.size() || canonical.compare(canonical.size() - name.size(), name.size(), name) != 0)
        return false;
    if (canonical.size() == name.size()) return true;
    const char before = canonical[canonical.size() - name.size() - 1];
    return before == '\\' || before == ':';
}


// For a message: the host file a device path was looked for at, and the
// setting that moves the directory it was looked for in. False for a
// device that is neither the disc nor the host.
bool HostFileLookedAt(const std::string& path, std::filesystem::path& file, const char*& setting)
{
    if (StartsWithNoCase(path, "cdrom0:")) {
        setting = "ZOV_DISC_ROOT";
        file = CdHostPathOf(path);
        return true;
    }
    for (const char* device : {"host0:", "host:"}) {
        if (!StartsWithNoCase(path, device)) continue;
        setting = "ZOV_HOST_ROOT";
        const std::string name = path.substr(std::strlen(device));
        if (!HostResolvePath(name, file)) file = GetHostRoot() / name;
        return true;
    }
    return false;
}

// A failure that no retry mends (kind: "module file", say): logged once
// (on the error stream), with the host file looked for and the setting that
// moves it, and remembered for IsLastFailurePermanent.
void ReportPermanent(const std::string& path, const std::string& kind, const std::string& whatIsWrong,
                     const std::string& consequence)
{
    State().lastFailurePermanent = true;
    std::filesystem::path file;
    const char* setting = "";
    if (!HostFileLookedAt(path, file, setting)) {
        ReportOnce(kLogError, path, kind + " not found; " + consequence);
        return;
    }
    std::error_code ec;
    const std::string problem = std::filesystem::is_directory(file, ec) ? kind + " is a directory, not a file"
                                : std::filesystem::exists(file, ec)     ? whatIsWrong
                                                                        : kind + " not found";
    ReportOnce(kLogError, path,
               problem + ": " + host::ShownText(file.string()) + " (" + setting + " sets the directory); " + consequence);
}

}  // namespace

int32_t InitRpc()
{
    RecordPlatformCall("sceSifInitRpc 0");
    return ::sceSifInitRpc(0u);
}

int32_t InitCdLibrary()
{
    RecordPlatformCall("sceCdInit 0");
    if (TakePlatformCallFailure("sceCdInit")) return 0;
    State().cdStarted = true;
    return 1;
}

int32_t SetCdMediaMode(int32_t media)
{
    RecordPlatformCall("sceCdMmode " + std::to_string(media));
    if (TakePlatformCallFailure("sceCdMmode")) return 0;
    if (media != kCdMediaCD && media != kCdMediaDVD) return 0;
    State().cdMediaMode = media;
    return 1;
}

int32_t GetCdMediaMode() { return State().cdMediaMode; }

int32_t RebootIop(const char* image)
{
    const std::string path = image ? image : "";
    RecordPlatformCall("sceSifRebootIop " + path);
    State().lastFailurePermanent = false;
    if (TakePlatformCallFailure("sceSifRebootIop")) return 0;
    std::filesystem::path file;
    if (!ResolveDevicePath(path, file) || !std::filesystem::is_regular_file(file)) {
        ReportPermanent(path, "replacement image", "replacement image not readable", "the reboot is refused");
        return 0;
    }
    // An empty, cut or overwritten image would boot as if whole.
    std::vector<uint8_t> bytes;
    if (!ReadSmallFile(file, bytes) || !iop::IsIopReplacementImage(bytes.data(), bytes.size())) {
        ReportPermanent(path, "replacement image", "not a replacement image (empty or damaged)",
                        "the reboot is refused");
        return 0;
    }
    return sceSifRebootIop(image);
}

bool IsLastFailurePermanent() { return State().lastFailurePermanent; }

int32_t SyncIop()
{
    RecordPlatformCall("sceSifSyncIop");
    if (TakePlatformCallFailure("sceSifSyncIop")) return 0;
    return sceSifSyncIop();
}

int32_t InitIopHeap()
{
    RecordPlatformCall("sceSifInitIopHeap");
    return sceSifInitIopHeap();
}

uint32_t AllocIopHeap(uint32_t size)
{
    RecordPlatformCall("sceSifAllocIopHeap " + std::to_string(size));
    if (TakePlatformCallFailure("sceSifAllocIopHeap")) return 0;
    return sceSifAllocIopHeap(size);
}

int32_t FreeIopHeap(uint32_t address)
{
    RecordPlatformCall("sceSifFreeIopHeap " + std::to_string(address));
    return sceSifFreeIopHeap(address);
}

int32_t ResetFileService()
{
    // The file stand-ins open the disc and host files directly, so no
    // binding to the I/O processor is left to forget.
    RecordPlatformCall("sceFsReset");
    return 0;
}

int32_t LoadModule(const char* path)
{
    const std::string text = path ? path : "";
    RecordPlatformCall("sceSifLoadModule " + text);
    State().lastFailurePermanent = false;
    if (TakePlatformCallFailure("sceSifLoadModule")) return -1;
    std::filesystem::path file;
    std::vector<uint8_t> bytes;
    if (!ResolveDevicePath(text, file) || !std::filesystem::is_regular_file(file)) {
        ReportPermanent(text, "module file", "module file not readable", "the load fails");
        return -1;
    }
    std::string imageName;
    if (!ReadSmallFile(file, bytes) || !ImageModuleName(bytes, imageName) || !ImageMatchesPath(imageName, text)) {
        ReportPermanent(text, "module file", "not a module image of this file", "the load fails");
        return -1;
    }
    if (!iop::FindIopModuleByImage(bytes.data(), uint32_t(bytes.size()))) {
        ReportOnce(kLogInfo, text, "module not part of this program; loaded without starting it");
        return kForeignModuleId;
    }
    return sceSifLoadModule(path, 0, nullptr);
}

int32_t LoadModuleBuffer(uint32_t address)
{
    RecordPlatformCall("sceSifLoadModuleBuffer " + std::to_string(address));
    if (TakePlatformCallFailure("sceSifLoadModuleBuffer")) return -1;
    return sceSifLoadModuleBuffer(address, 0, nullptr);
}

int32_t InitMemoryCard()
{
    RecordPlatformCall("sceMcInit");
    if (TakePlatformCallFailure("sceMcInit")) return -1;
    if (sceMcInit() != 0) return -1;
    State().mcStarted = true;
    return 0;
}

bool IsMemoryCardLibraryStarted() { return State().mcStarted; }

int32_t EndPad()
{
    RecordPlatformCall("scePadEnd");
    if (TakePlatformCallFailure("scePadEnd")) return 0;
    scePadEnd();
    State().padEnded = true;
    return 1;
}

bool IsPadLibraryEnded() { return State().padEnded; }

void WriteGsBgcolor(uint64_t value)
{
    RecordPlatformCall("GS BGCOLOR " + std::to_string(value));
    State().gsBgcolor = value;
}

void WriteGsPmode(uint64_t value)
{
    RecordPlatformCall("GS PMODE " + std::to_string(value));
    State().gsPmode = value;
}

uint64_t GetGsBgcolor() { return State().gsBgcolor; }
uint64_t GetGsPmode() { return State().gsPmode; }
bool IsDisplayBlank() { return (State().gsPmode & kPmodeReadCircuits) == 0; }

void ResetBootPlatformForTests()
{
    SBootState& state = State();
    state.cdMediaMode = 0;
    state.cdStarted = false;
    state.mcStarted = false;
    state.padEnded = false;
    state.gsBgcolor = 0;
    state.gsPmode = kPmodeAtStart;
    std::lock_guard<std::mutex> lock(state.mu);
    state.reported.clear();
}

}  // namespace boot
