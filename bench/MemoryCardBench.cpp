// The memory card. "savetoslot" as the command does it on the stand-in:
// probe, enter the save directory, load the slot's file, write the body,
// save it with its backup and read the new tag, over a card in a temporary
// directory; beside the same file operations made directly on the host (the
// same reads, writes, renames and syncs, without the card library, the
// remote call or the server thread). And CardFileCrc32 over 4096 bytes
// beside a plain byte-at-a-time loop over the same table. Run with
// --benchmark_repetitions=3 and read the minima.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "gameflow/MemCard.h"
#include "gameflow/MissionStats.h"
#include "gameflow/SaveGame.h"
#include "platform/memcard/LibMc.h"
#include "platform/memcard/McCardStore.h"
#include "platform/sif/IopBoot.h"
#include "storage/MemoryStore.h"

namespace {

namespace fs = std::filesystem;

const std::string kCode = kDefaultProductCode;

fs::path MakeTempDir(const char* prefix)
{
    std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + ".XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) return {};
    return pattern;
}

// The stand-in once per process: MCSERV loaded, a laid-out card.
struct Card {
    fs::path root = MakeTempDir("zov-cardbench");
    Card()
    {
        SetLogEcho(0);
        EnlistProgramClasses();
        RegisterStaticClasses();
        mc::SetMcCardRootForTests(root);
        sceSifLoadModule("host:SYS\\MCSERV.IRX", 0, nullptr);
        sceMcInit();
        CPs2MemCard card;
        card.Probe(0, 0, nullptr);
        card.MakeDirectory(kCode);
        card.ChangeDirectory("/" + kCode, nullptr);
        CMemoryStore body;
        body.Open();
        WriteEmptySaveGame(std::string(32, ' '), body);
        body.SeekToStart();
        card.SaveObject(kCode, body, 0);
    }
    ~Card()
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

Card& TheCard()
{
    static Card card;
    return card;
}

CMissionStats& Stats()
{
    static CMissionStats* stats = [] {
        auto* made = new CMissionStats;
        for (int i = 0; i < 20; ++i) made->SetMissionComplete("m" + std::to_string(i), 2);
        return made;
    }();
    return *stats;
}

void SaveToSlot(benchmark::State& state)
{
    TheCard();
    const std::string file = GetSaveSlotFileName(kCode, 0);
    for (auto _ : state) {
        CPs2MemCard card;
        CMemoryStore store;
        store.Open();
        store.SetSize(kSaveBodySize);
        bool ok = card.Probe(0, 0, nullptr) == 0 && card.ChangeDirectory("/" + kCode, nullptr) == 0 &&
                  card.LoadObject(file, store);
        WriteSaveGame("Game 1", store, nullptr, &Stats());
        store.SeekToStart();
        ok = ok && card.SaveObject(file, store, 0);
        benchmark::DoNotOptimize(card.ReadFileTag(file));
        if (!ok) state.SkipWithError("the save failed");
    }
}

// ------------------------------------------------- the host baseline

std::vector<uint8_t> ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void ReadAt(const fs::path& path, uint32_t offset, void* buffer, uint32_t size)
{
    std::ifstream in(path, std::ios::binary);
    in.seekg(offset);
    in.read(static_cast<char*>(buffer), size);
}

// The size as a directory listing reports it.
uint32_t ListedSize(const fs::path& path)
{
    for (const auto& entry : fs::directory_iterator(path.parent_path()))
        if (entry.path().filename() == path.filename()) return uint32_t(entry.file_size());
    return 0;
}

void Replace(const fs::path& target, const fs::path& temp, const std::vector<uint8_t>& bytes)
{
    mc::WriteHostFileAtomically(target, temp, bytes.data(), bytes.size());
}

// One write request: the file read, the bytes put at the position, the
// whole file written under a temporary name and renamed over it.
void WriteAt(const fs::path& target, const fs::path& temp, uint32_t position, const void* data, uint32_t size)
{
    std::vector<uint8_t> bytes = ReadAll(target);
    if (bytes.size() < position + size) bytes.resize(position + size);
    std::memcpy(bytes.data() + position, data, size);
    Replace(target, temp, bytes);
}

void HostSaveToSlot(benchmark::State& state)
{
    const fs::path root = MakeTempDir("zov-cardbase");
    const fs::path dir = root / kCode;
    const fs::path temp = root / ".tmp";
    fs::create_directories(dir);
    fs::create_directories(temp);
    const fs::path main = dir / kCode;
    {
        CMemoryStore body;
        body.Open();
        WriteEmptySaveGame(std::string(32, ' '), body);
        std::vector<uint8_t> file(4 + kSaveBodySize);
        body.SeekToStart();
        const uint32_t crc = CardFileCrc32(body.GetDirectPointer(), kSaveBodySize);
        std::memcpy(file.data(), &crc, 4);
        std::memcpy(file.data() + 4, body.GetDirectPointer(), kSaveBodySize);
        Replace(main, temp, file);
        Replace(dir / (kCode + "_BU"), temp, file);
    }
    for (auto _ : state) {
        // The load: the size from the listing, the word, the data, the check.
        const uint32_t size = ListedSize(main);
        uint32_t stored = 0;
        std::vector<uint8_t> data(size - 4);
        ReadAt(main, 0, &stored, 4);
        ReadAt(main, 4, data.data(), size - 4);
        bool ok = CardFileCrc32(data.data(), size - 4) == stored;
        CMemoryStore store;
        store.Open();
        store.SetSize(kSaveBodySize);
        store.Write(data.data(), uint32_t(data.size()));
        WriteSaveGame("Game 1", store, nullptr, &Stats());
        store.SeekToStart();
        const uint32_t crc = CardFileCrc32(store.GetDirectPointer(), store.GetSize());
        const uint32_t marker = kCardFilePlaceholder;
        for (const fs::path& target : {main, dir / (kCode + "_BU")}) {
            Replace(target, temp, {});
            WriteAt(target, temp, 0, &marker, 4);
            WriteAt(target, temp, 4, store.GetDirectPointer(), store.GetSize());
            WriteAt(target, temp, 0, &crc, 4);
        }
        uint32_t tag = 0;
        ok = ok && ListedSize(main) >= 4;
        ReadAt(main, 0, &tag, 4);
        benchmark::DoNotOptimize(tag);
        if (!ok) state.SkipWithError("the baseline's load failed");
    }
    std::error_code ec;
    fs::remove_all(root, ec);
}

// ------------------------------------------------------------- the CRC

std::vector<uint8_t> CrcInput()
{
    std::vector<uint8_t> bytes(kSaveBodySize);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 131 + 7);
    return bytes;
}

void CardCrc(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = CrcInput();
    for (auto _ : state) benchmark::DoNotOptimize(CardFileCrc32(bytes.data(), uint32_t(bytes.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void PlainCrcLoop(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = CrcInput();
    const uint32_t* table = CardFileCrcTable();
    for (auto _ : state) {
        uint32_t crc = 0xFFFFFFFFu;
        for (const uint8_t byte : bytes) crc = (crc << 8) ^ table[(crc >> 24) ^ byte];
        benchmark::DoNotOptimize(~crc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

}  // namespace

// A save waits on its syncs, most of its time: half a second of wall time
// (some ten saves) rather than of processor time (eighty and more). The
// checksums a fifth of a second each.
BENCHMARK(SaveToSlot)->Name("MemoryCard/SaveToSlot")->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(0.5);
BENCHMARK(HostSaveToSlot)
    ->Name("MemoryCard/SaveToSlotHostBaseline")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->MinTime(0.5);
BENCHMARK(CardCrc)->Name("MemoryCard/CardFileCrc32_4096")->MinTime(0.2);
BENCHMARK(PlainCrcLoop)->Name("MemoryCard/PlainCrcLoop_4096")->MinTime(0.2);
