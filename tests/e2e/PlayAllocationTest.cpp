// The allocations of the sample mission's play: flightgame's boot run in a
// child process as the program runs it, every frame 16 ms of game and sound
// time, pad 1 fed by the success script that `make run` plays, and every
// allocation of every thread counted through memory hooks placed in front of
// the memory manager's from the first frame of play to the log's "Mission
// success.". When the count is not 0, the child names the functions that
// asked (the first frame of each call stack outside the allocator and the
// standard library) with their counts, and the stacks of the most frequent.
// The goal is 0; until play gets there the test holds the count to what is
// known to be left, so that a new allocation in play fails it.
//
// Only where the program's `new` goes through the memory hooks: the
// sanitizer builds keep global allocation, and the test skips there.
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
// curtain has closed after its second "Trigger" (frame 700), and the
// intro's cineractive hands the player the controls and starts the
// mission's conditions.
constexpr uint64_t kFirstPlayFrame = 737;
constexpr const char* kEndLine = "Mission success.";
constexpr const char* kCountLine = "play allocations: ";
// The fight the success script now plays (crafts that hit each other, the
// lightning bolt's burn, the radar held on before the first kill) reaches
// paths the old script never did: 1,996 allocations at first, 24 once the
// hit explosions, the bolts, the smokes and the hit texts were made ready
// at the load. What is left, in every run: the radar rings' fades copying
// their shared sub-meshes (14), the display lists those copies compile
// (6), the collision pass's mesh-node list of a craft met for the first
// time (2), the burning craft's death-explosion property (1) and a brain's
// state stack (1); the room above them is the remote calls' (below).
// Before that fight, play allocated nothing: 0 in twelve runs, six of them at once (14 before
// the performance tree kept room for the tasks that first run as play
// begins, the collision pass's camera and moving-shape lists were made
// ready as objects register, the flash quads' names, the low-health smoke's
// move under its craft and a brain's release took their room at the load,
// the script lines' values kept their own room and the sound client looked
// up a resident sample's name without a copy; 239 before the power effects,
// the radar's blips, the view binds, the script lines, the wing orders, the
// catalog and the text fields were made ready at the load; 827 before the
// round of work before that). The room left is for the I/O processor
// stand-in's remote calls: a client keeps its last two call records, and a
// server thread kept from running between ending a call and letting go of
// its record can leave the client's next call to make one anew (seen once,
// on a loaded machine).
constexpr unsigned long kKnownPlayAllocations = 24 + 2;
// Deep enough to reach the game's code through the standard library's
// containers and the hooks.
constexpr int kStackDepth = 28;
constexpr uint32_t kKeptStacks = 8192;
constexpr size_t kSitesListed = 25;
constexpr size_t kStacksListed = 6;

struct SStack {
    void* frames[kStackDepth];
    int depth;
};
// Written by the hooks, which must not allocate: fixed storage.
SStack gStacks[kKeptStacks];
std::atomic<uint32_t> gAllocations{0};
std::atomic<bool> gCounting{false};

void Note()
{
    if (!gCounting.load(std::memory_order_acquire)) return;
    const uint32_t n = gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (n < kKeptStacks) gStacks[n].depth = backtrace(gStacks[n].frames, kStackDepth);
}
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
                                         "__cxx", "malloc", "??"};
    for (const char* mark : kMarks)
        if (name.find(mark) != std::string::npos) return true;
    return name.empty();
}

// What the child prints once the count has ended.
void Report()
{
    const uint32_t total = gAllocations.load();
    std::printf("%s%u\n", kCountLine, total);
    const uint32_t kept = std::min(total, kKeptStacks);
    if (kept == 0) return;
    std::set<void*> addresses;
    for (uint32_t i = 0; i < kept; ++i)
        for (int f = 0; f < gStacks[i].depth; ++f) addresses.insert(gStacks[i].frames[f]);
    const std::map<void*, std::string> names = Symbolise(addresses);
    auto name = [&](void* address) {
        auto it = names.find(address);
        return it == names.end() ? std::string("??") : it->second;
    };
    std::map<std::string, uint32_t> sites;
    std::map<std::vector<void*>, uint32_t> stacks;
    for (uint32_t i = 0; i < kept; ++i) {
        const SStack& stack = gStacks[i];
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
    Report();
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
    host::AddFrameShownHook([](uint64_t frame) {
        if (frame != kFirstPlayFrame) return;
        gEndWatch.Watch();
        InstallMemoryFunctions(nullptr, MemoryManagerShutdownHook, CountedAllocate, CountedAllocateAligned,
                               CountedReallocate, MemoryManagerFreeHook);
        gCounting.store(true, std::memory_order_release);
    });
}

TEST(PlayAllocation, TheSampleMissionPlaysFromItsFirstFrameToSuccessWithinItsKnownAllocations)
{
    if (!CCountingMemoryHooks::SeesGlobalAllocation())
        GTEST_SKIP() << "this build keeps global allocation off the memory hooks";
    TempDir dir("zov-playalloc");
    const STestDiscRun run = BootTestDisc(0, kBootTestTimeoutSeconds, {}, [&] { PrepareChild(dir.Path()); });
    const std::string tail = run.log.substr(run.log.size() > 6000 ? run.log.size() - 6000 : 0);
    ASSERT_FALSE(run.timedOut) << tail;
    const size_t at = run.log.find(kCountLine);
    ASSERT_NE(at, std::string::npos) << "the count never ended (no \"" << kEndLine << "\" in play):\n" << tail;
    const unsigned long count = std::strtoul(run.log.c_str() + at + std::strlen(kCountLine), nullptr, 10);
    const size_t reportEnd = run.log.find("\nINFO:", at);
    const std::string report = run.log.substr(at, reportEnd == std::string::npos ? 8000 : reportEnd - at);
    std::printf("%s\n", report.c_str());
    RecordProperty("play_allocations", std::to_string(count));
    EXPECT_LE(count, kKnownPlayAllocations) << report;
    EXPECT_EQ(run.exitCode, 5) << "the script quits from the menu:\n" << tail;
}

}  // namespace playallocation
