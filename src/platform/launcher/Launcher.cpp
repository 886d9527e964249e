#include "platform/launcher/Launcher.h"

#include <unistd.h>

#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/boot/PlatformCallLog.h"
#include "platform/host/HostThreads.h"
#include "platform/host/ListedTemporary.h"
#include "platform/host/ShownText.h"
#include "platform/iop/IopKernel.h"
#include "platform/memcard/McCardStore.h"
#include "platform/sif/SifCmd.h"

namespace {

constexpr int32_t kExitCodeArgument = 9;

std::atomic<const char*> g_closingProgram{nullptr};
std::atomic<const char*> g_closingNote{nullptr};
std::atomic<bool> g_closingWritten{false};

// Any other end through exit (a memory-manager halt, a return from main)
// still closes the output with a line of the program's own, which names no
// status: a line a script printed last can never pass for the closing line.
void CloseWithoutAnEnd()
{
    const char* program = g_closingProgram.load();
    if (!program || g_closingWritten.exchange(true)) return;
    std::fflush(stderr);
    std::printf("%s: ended before the game's own end; no outcome is told\n", program);
    std::fflush(stdout);
}

// The line of the game's own end, once.
void WriteClosingLine(int32_t status)
{
    if (const char* program = g_closingProgram.load(); program && !g_closingWritten.exchange(true)) {
        const char* note = g_closingNote.load();
        std::fflush(stderr);
        std::printf("%s: ended with %d%s%s\n", program, int(status), note ? "; " : "", note ? note : "");
    }
}

[[noreturn]] void EndProcess(int32_t status)
{
    // The I/O processor's threads end first: the exit destroys static
    // objects (the disc's read log among them) that they may still use.
    // Then the main side's interrupt thread and the host threads that ran
    // them, so none is left parked while the static destructors run.
    iop::EndIopThreads();
    EndSifCmdThread();
    host::EndHostThreads();
    WriteClosingLine(status);
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(status);
}

}  // namespace

int32_t LauncherExitStatus(int32_t argc, char** argv)
{
    if (!argv || argc <= kExitCodeArgument || !argv[kExitCodeArgument]) return 0;
    const char* text = argv[kExitCodeArgument];
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0') return 0;
    return int32_t(value);
}

std::string CheckLaunchVector(const std::vector<std::string>& arguments)
{
    if (arguments.size() != kLaunchVectorNumbers && arguments.size() != kLaunchVectorNumbers + 1)
        return std::to_string(arguments.size()) + " argument" + (arguments.size() == 1 ? "" : "s") +
               ", not eight numbers from 0 to 65535 (and, optionally, the exit code's slot)";
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& text = arguments[i];
        const char* end = text.data() + text.size();
        bool whole = !text.empty();
        if (i < kLaunchVectorNumbers) {
            uint16_t value = 0;
            const auto parsed = std::from_chars(text.data(), end, value);
            whole = whole && parsed.ec == std::errc() && parsed.ptr == end;
        } else {
            whole = whole && text.find_first_not_of("0123456789") == std::string::npos;
        }
        if (!whole)
            return "argument " + std::to_string(i + 1) + " \"" + host::ShownText(text) + "\" is not " +
                   (i < kLaunchVectorNumbers ? "a whole number from 0 to 65535" : "the exit code's slot (digits)");
    }
    return {};
}

void LoadExecPS2(const char* program, int32_t argc, char** argv)
{
    RecordPlatformCall(std::string("LoadExecPS2 ") + (program ? program : "") + " " + std::to_string(argc));
    const int32_t status = LauncherExitStatus(argc, argv);
    std::fprintf(stderr, "launcher %s started with %d arguments, exit code %d\n", program ? program : "", int(argc),
                 int(status));
    EndProcess(status);
}

void SetClosingLineProgram(const char* program)
{
    if (!g_closingProgram.exchange(program)) std::atexit(CloseWithoutAnEnd);
}
void SetClosingNote(const char* note) { g_closingNote.store(note); }

void ExitProgram(int32_t status)
{
    RecordPlatformCall("Exit " + std::to_string(status));
    EndProcess(status);
}

void EndProcessAtOnce(int32_t status)
{
    mc::HoldMcCardsToTheEnd();
    RemoveListedTemporaries();
    // Both streams held to the end: no other thread writes a line after the
    // closing one.
    flockfile(stderr);
    flockfile(stdout);
    WriteClosingLine(status);
    std::fflush(stdout);
    ::_exit(status);
}
