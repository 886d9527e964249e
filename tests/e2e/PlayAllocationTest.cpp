// The allocations of the sample mission's play: flightgame's boot run in a
// child process as the program runs it, every frame 16 ms of game and sound
// time, pad 1 fed by the success script that `make run` plays, and every
// allocation of every thread counted from the first frame of play to the
// log's "Mission success." twice over: through memory hooks placed in front
// of the memory manager's (the program's `new`), and through the C
// library's malloc, calloc and realloc, which this program replaces with
// counting ones (a stream opened, a C call that takes its own memory). A
// third count is of the destructors recorded with the C library in play (a
// function's static made at its first use): the library takes room for
// them in blocks, so one of them takes it from the heap now and then,
// whenever a block is full. Play allocates and records nothing: when a
// count is not 0, the child names the functions that asked (the first
// frame of each call stack outside the allocator and the standard library)
// with their counts, and the stacks of the most frequent.
//
// Only where the program's `new` goes through the memory hooks: the
// sanitizer builds keep global allocation, and the test skips there; they
// keep the C library's allocation to their own run-time too, so the
// counting replacements are left out of them.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <execinfo.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/Log.h"
#include "core/MemoryHooks.h"
#include "platform/host/FrameClock.h"
#include "platform/pad/PadScript.h"
#include "support/CountingMemoryHooks.h"
#include "support/SourceTree.h"
#include "support/TempDir.h"
#include "support/TestDisc.h"

ZOV_ROUTE_GLOBAL_ALLOCATION_THROUGH_HOOKS()

namespace playallocation {

// Play begins here, as for the other tests that play this script: the
// curtain has closed after its second "Trigger" (frame 760), and the
// intro's cineractive hands the player the controls and starts the
// mission's conditions.
constexpr uint64_t kFirstPlayFrame = 797;
constexpr const char* kEndLine = "Mission success.";
constexpr const char* kCountLine = "play allocations: ";
constexpr const char* kLibraryCountLine = "C library allocations in play: ";
constexpr const char* kExitCountLine = "destructors recorded in play: ";
// Deep enough to reach the game's code through the standard library's
// containers and the hooks.
constexpr int kStackDepth = 28;
constexpr uint32_t kKeptStacks = 8192;
constexpr uint32_t kKeptLibraryStacks = 256;
constexpr size_t kSitesListed = 25;
constexpr size_t kStacksListed = 6;

struct SStack {
    void* frames[kStackDepth];
    int depth;
};
// Written by the hooks, which must not allocate: fixed storage.
SStack gStacks[kKeptStacks];
SStack gLibraryStacks[kKeptLibraryStacks];
SStack gExitStacks[kKeptLibraryStacks];
std::atomic<uint32_t> gAllocations{0};
std::atomic<uint32_t> gLibraryAllocations{0};
std::atomic<uint32_t> gExitRecords{0};
std::atomic<bool> gCounting{false};

void Note()
{
    if (!gCounting.load(std::memory_order_acquire)) return;
    const uint32_t n = gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (n < kKeptStacks) gStacks[n].depth = backtrace(gStacks[n].frames, kStackDepth);
}

// The C library's allocations, counted by the replacements below; a call
// made while one is noted (the unwinder's own) is not counted again.
void NoteLibrary(std::atomic<uint32_t>& count, SStack* stacks)
{
    static thread_local bool noting = false;
    if (noting || !gCounting.load(std::memory_order_acquire)) return;
    noting = true;
    const uint32_t n = count.fetch_add(1, std::memory_order_relaxed);
    if (n < kKeptLibraryStacks) stacks[n].depth = backtrace(stacks[n].frames, kStackDepth);
    noting = false;
}
void NoteLibraryAllocation() { NoteLibrary(gLibraryAllocations, gLibraryStacks); }
void* CountedAllocate(size_t size)
{
    Note();
    return MemoryManagerAllocateHook(size);
}
void* CountedAllocateAligned(size_t alignment, size_t size)
{
    Note();
    return MemoryManagerAllocateAlignedHook(alignment, size);
}
void* CountedReallocate(void* pointer, size_t size)
{
    Note();
    return MemoryManagerReallocateHook(pointer, size);
}

// Each address as "function" (demangled; "??" when its file has no symbol
// for it), asking addr2line once per file.
std::map<void*, std::string> Symbolise(const std::set<void*>& addresses)
{
    std::map<std::string, std::vector<std::pair<void*, uintptr_t>>> byFile;
    for (void* address : addresses) {
        Dl_info info{};
        if (!dladdr(address, &info) || !info.dli_fbase) continue;
        const std::string file = info.dli_fname && *info.dli_fname ? info.dli_fname : "/proc/self/exe";
        // A return address is one past the call; the call is what is named.
        byFile[file].emplace_back(address, uintptr_t(address) - uintptr_t(info.dli_fbase) - 1);
    }
    std::map<void*, std::string> names;
    const std::filesystem::path list =
        std::filesystem::temp_directory_path() / ("zov-play-addresses-" + std::to_string(getpid()));
    for (const auto& [file, entries] : byFile) {
        {
            std::ofstream out(list);
            for (const auto& entry : entries) out << std::hex << "0x" << entry.second << "\n";
        }
        const std::string command = "addr2line -f -C -e '" + file + "' < '" + list.string() + "' 2>/dev/null";
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) continue;
        char line[4096];
        for (const auto& entry : entries) {
            if (!std::fgets(line, sizeof line, pipe)) break;
            std::string name(line);
            while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
            names[entry.first] = name;
            if (!std::fgets(line, sizeof line, pipe)) break;   // the file and line
        }
        pclose(pipe);
    }
    std::filesystem::remove(list);
    return names;
}

// Frames of the allocation itself: the hooks, operator new, the standard
// library's containers and strings.
bool IsAllocatorFrame(const std::string& name)
{
    static const char* const kMarks[] = {"playallocation::", "Hooked", "operator new", "std::", "__gnu_cxx::",
                                         "__cxx", "malloc", "calloc", "realloc", "atexit", "??"};
    for (const char* mark : kMarks)
        if (name.find(mark) != std::string::npos) return true;
    return name.empty();
}

// What the child prints of one count once it has ended.
void Report(const char* line, uint32_t total, const SStack* noted, uint32_t keptStacks)
{
    std::printf("%s%u\n", line, total);
    const uint32_t kept = std::min(total, keptStacks);
    if (kept == 0) return;
    std::set<void*> addresses;
    for (uint32_t i = 0; i < kept; ++i)
        for (int f = 0; f < noted[i].depth; ++f) addresses.insert(noted[i].frames[f]);
    const std::map<void*, std::string> names = Symbolise(addresses);
    auto name = [&](void* address) {
        auto it = names.find(address);
        return it == names.end() ? std::string("??") : it->second;
    };
    std::map<std::string, uint32_t> sites;
    std::map<std::vector<void*>, uint32_t> stacks;
    for (uint32_t i = 0; i < kept; ++i) {
        const SStack& stack = noted[i];
        std::string site = "(no frame outside the allocator)";
        for (int f = 0; f < stack.depth; ++f)
            if (!IsAllocatorFrame(name(stack.frames[f]))) {
                site = name(stack.frames[f]);
                break;
            }
        ++sites[site];
        ++stacks[std::vector<void*>(stack.frames, stack.frames + stack.depth)];
    }
    std::vector<std::pair<uint32_t, std::string>> bySite;
    for (const auto& [site, count] : sites) bySite.emplace_back(count, site);
    std::sort(bySite.rbegin(), bySite.rend());
    std::printf("call sites (of the first %u):\n", kept);
    for (size_t i = 0; i < bySite.size() && i < kSitesListed; ++i)
        std::printf("  %5u %s\n", bySite[i].first, bySite[i].second.c_str());
    std::vector<std::pair<uint32_t, std::vector<void*>>> byStack;
    for (const auto& [stack, count] : stacks) byStack.emplace_back(count, stack);
    std::sort(byStack.begin(), byStack.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (size_t i = 0; i < byStack.size() && i < kStacksListed; ++i) {
        std::printf("stack of %u:\n", byStack[i].first);
        for (void* frame : byStack[i].second) std::printf("    %s\n", name(frame).c_str());
    }
    std::fflush(stdout);
}

void EndCount()
{
    gCounting.store(false, std::memory_order_release);
    InstallMemoryFunctions(nullptr, MemoryManagerShutdownHook, MemoryManagerAllocateHook,
                           MemoryManagerAllocateAlignedHook, MemoryManagerReallocateHook, MemoryManagerFreeHook);
    Report(kCountLine, gAllocations.load(), gStacks, kKeptStacks);
    Report(kLibraryCountLine, gLibraryAllocations.load(), gLibraryStacks, kKeptLibraryStacks);
    Report(kExitCountLine, gExitRecords.load(), gExitStacks, kKeptLibraryStacks);
}

// Stands between the log and the game's console from the first frame of
// play on, ends the count at the line that says the mission is won and
// gives the log back to the console (which disconnects only itself when it
// goes).
class CEndWatch : public CLogConsoleOutput {
public:
    void Watch()
    {
        mpConsole = GetLogConsole();
        SetLogConsole(this);
    }
    void OutputLine(const std::string& line, uint8_t level) override
    {
        CLogConsoleOutput* console = mpConsole;
        if (level == kLogInfo && line == kEndLine && gCounting.load()) {
            EndCount();
            SetLogConsole(console);
        }
        if (console) console->OutputLine(line, level);
    }
    void OutputLineDirect(const std::string& line, uint8_t level) override
    {
        if (mpConsole) mpConsole->OutputLineDirect(line, level);
    }
    bool WritesLinesToStreams() const override { return mpConsole && mpConsole->WritesLinesToStreams(); }

private:
    CLogConsoleOutput* mpConsole = nullptr;
};
CEndWatch gEndWatch;

// In the child, before the boot: the settings `make run` gives, the pad
// script, and the count's start at the first frame of play.
void PrepareChild(const std::filesystem::path& dir)
{
    setenv("ZOV_FRAME_STEP_MS", "16", 1);
    setenv("ZOV_CARD_ROOT", (dir / "cards").c_str(), 1);
    setenv("ZOV_SOUND_WAV", (dir / "out.wav").c_str(), 1);
    setenv("ZOV_PAD_SCRIPT", (SourceDir() / "data/pad/m01_informant-success.pad").c_str(), 1);
    std::string error;
    if (!pad::StartPadScriptFromEnvironment(error)) {
        std::printf("%s\n", error.c_str());
        std::_Exit(1);
    }
    // The unwinder loads what it needs at its first use.
    void* warm[4];
    backtrace(warm, 4);
    host::AddFrameHook([](uint64_t frame) {
        if (frame != kFirstPlayFrame) return;
        gEndWatch.Watch();
        InstallMemoryFunctions(nullptr, MemoryManagerShutdownHook, CountedAllocate, CountedAllocateAligned,
                               CountedReallocate, MemoryManagerFreeHook);
        gCounting.store(true, std::memory_order_release);
    });
}

// The count after the line, and the report that follows it.
unsigned long ReadCount(const std::string& log, const char* line, std::string& report)
{
    const size_t at = log.find(line);
    if (at == std::string::npos) return ~0ul;
    size_t end = log.find("\nINFO:", at);
    for (const char* next : {kCountLine, kLibraryCountLine, kExitCountLine})
        if (const size_t other = log.find(next, at + 1); other != std::string::npos && other < end) end = other;
    report = log.substr(at, end == std::string::npos ? 8000 : end - at);
    return std::strtoul(log.c_str() + at + std::strlen(line), nullptr, 10);
}

TEST(PlayAllocation, TheSampleMissionPlaysFromItsFirstFrameToSuccessWithoutAllocating)
{
    if (!CCountingMemoryHooks::SeesGlobalAllocation())
        GTEST_SKIP() << "this build keeps global allocation off the memory hooks";
    TempDir dir("zov-playalloc");
    const STestDiscRun run = BootTestDisc(0, kBootTestTimeoutSeconds, {}, [&] { PrepareChild(dir.Path()); });
    const std::string tail = run.log.substr(run.log.size() > 6000 ? run.log.size() - 6000 : 0);
    ASSERT_FALSE(run.timedOut) << tail;
    ASSERT_NE(run.log.find(kCountLine), std::string::npos)
        << "the count never ended (no \"" << kEndLine << "\" in play):\n" << tail;
    std::string report, libraryReport, exitReport;
    const unsigned long count = ReadCount(run.log, kCountLine, report);
    const unsigned long libraryCount = ReadCount(run.log, kLibraryCountLine, libraryReport);
    const unsigned long exitCount = ReadCount(run.log, kExitCountLine, exitReport);
    std::printf("%s\n%s\n%s\n", report.c_str(), libraryReport.c_str(), exitReport.c_str());
    RecordProperty("play_allocations", std::to_string(count));
    RecordProperty("play_library_allocations", std::to_string(libraryCount));
    EXPECT_EQ(count, 0u) << report;
    EXPECT_EQ(libraryCount, 0u) << libraryReport;
    EXPECT_EQ(exitCount, 0u) << exitReport;
    EXPECT_EQ(run.exitCode, 5) << "the script quits from the menu:\n" << tail;
}

}  // namespace playallocation

#ifndef ZOV_SANITIZED_TESTS
// The C library's allocation, counted during play.
#include "support/LibraryAllocationCount.h"
void CountLibraryAllocation() { playallocation::NoteLibraryAllocation(); }

extern "C" {
// The library's own, found at the first record (before main).
int __cxa_atexit(void (*destructor)(void*), void* object, void* dso)
{
    using TRecord = int (*)(void (*)(void*), void*, void*);
    static const auto record = reinterpret_cast<TRecord>(dlsym(RTLD_NEXT, "__cxa_atexit"));
    playallocation::NoteLibrary(playallocation::gExitRecords, playallocation::gExitStacks);
    return record(destructor, object, dso);
}
}
#endif
