// Save blocks come from the memory card and command arguments from scripts:
// the campaign statistics must take any of them. The input's first byte
// gives the length of a save block that follows it (its low seven bits; 127
// there means a 16-bit little-endian length follows, for blocks as long as
// a real campaign's); the block is read, written
// and read again, and the two readings must write the same bytes. The rest
// is a list of commands, each a byte picking one of the 55 "mstat_"
// commands, a byte giving the argument count (0 to 15), then per argument a
// byte: below 0x40 a level word, below 0x80 a name, else a text of the
// next (byte & 0x0F) bytes. Every command must answer 0, 1, 702, 703 or 706.
// The statistics are made with a script engine unless the count byte's high
// bit is set, as the factory makes them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/ValueList.h"
#include "gameflow/MissionStats.h"
#include "mission/MissionMgrTask.h"
#include "script/ScriptEngine.h"
#include "storage/MemoryStore.h"

namespace missionstatsfuzz {

namespace {

void Check(bool condition)
{
    if (!condition) std::abort();
}

struct SWorld {
    SWorld()
    {
        SetLogEcho(0);
        EnlistProgramClasses();
        RegisterStaticClasses();
        missionMgr = std::make_unique<CMissionMgrTask>();
        CMissionStats names;
        names.PrintCommandUsage(commands);
    }
    std::unique_ptr<CMissionMgrTask> missionMgr;  // receives the bonus craft
    std::list<std::string> commands;
};

const char* const kLevels[] = {"undefined", "Easy", "MEDIUM", "hard", "expert", ""};
const char* const kNames[] = {"m01", "m01_informant", "c02", "m02", "b01", "t01", "MyVar", "gReturn"};

std::vector<uint8_t> Written(const CMissionStats& stats, int32_t& result)
{
    CMemoryStore store;
    store.Open();
    result = stats.WriteSaveData(store);
    store.SeekToStart();
    const uint8_t* bytes = store.GetDirectPointer();
    return bytes ? std::vector<uint8_t>(bytes, bytes + store.GetSize()) : std::vector<uint8_t>();
}

int32_t Read(CMissionStats& stats, const std::vector<uint8_t>& bytes)
{
    std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size() + 1]);
    std::copy(bytes.begin(), bytes.end(), copy.get());
    CMemoryStore store(copy.get(), static_cast<uint32_t>(bytes.size()), true);
    return stats.ReadSaveData(store);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SWorld* world = new SWorld();
    if (size == 0) return 0;
    const bool withScript = (data[0] & 0x80) == 0;
    const uint8_t* p = data + 1;
    const uint8_t* end = data + size;
    size_t blockSize = data[0] & 0x7F;
    if (blockSize == 0x7F && end - p >= 2) {
        blockSize = size_t(p[0]) | size_t(p[1]) << 8;
        p += 2;
    }
    blockSize = std::min<size_t>(blockSize, static_cast<size_t>(end - p));

    CScriptEngine script;
    CMissionStats stats(withScript ? &script : nullptr);
    Check(stats.RegisterCommands(&script) == 0);

    // The save block, read and written back twice.
    const std::vector<uint8_t> block(p, p + blockSize);
    p += blockSize;
    Read(stats, block);
    int32_t firstResult = 0, secondResult = 0;
    const std::vector<uint8_t> first = Written(stats, firstResult);
    Check(firstResult == 0);
    CMissionStats again;
    Check(Read(again, first) == 0);
    Check(Written(again, secondResult) == first);

    // The commands.
    std::vector<const std::string*> names;
    for (const std::string& name : world->commands) names.push_back(&name);
    while (end - p >= 2) {
        const std::string& command = *names[*p++ % names.size()];
        const uint32_t count = *p++ & 0x0F;
        CValueList args;
        for (uint32_t i = 0; i < count && p < end; ++i) {
            const uint8_t pick = *p++;
            if (pick < 0x40) {
                args.Add(CValue(kLevels[pick % std::size(kLevels)]));
            } else if (pick < 0x80) {
                args.Add(CValue(kNames[pick % std::size(kNames)]));
            } else {
                const size_t length = std::min<size_t>(pick & 0x0F, static_cast<size_t>(end - p));
                args.Add(CValue(std::string(reinterpret_cast<const char*>(p), length)));
                p += length;
            }
        }
        std::string errorText;
        int32_t errorArgument = 0;
        const int32_t result = script.ExecuteCommandLine(command, args, errorText, errorArgument, nullptr);
        Check(result == 0 || result == 1 || result == 702 || result == 703 || result == 706);
    }
    stats.UnregisterCommands(&script);
    return 0;
}

}  // namespace missionstatsfuzz
