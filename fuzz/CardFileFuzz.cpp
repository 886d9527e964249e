// Card files come from the memory card, which is outside data: the file
// layer must take any bytes as a slot file and its "_BU" copy without a
// crash, undefined behaviour or a hang. The input's first two bytes give
// the main file's length (little-endian, cut to what follows); the rest
// after it is the backup. Both are put on a stand-in card in the save
// directory as slot 1's files, then read as the slot commands read them:
// ReadFileTag, LoadObject into a store that held other bytes, and the body
// readers over what loaded. A load answers 1 only with the data of a copy
// whose CRC holds; a failed one leaves the store as it was, unless the
// backup held good data and only its rewrite failed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "gameflow/MemCard.h"
#include "gameflow/SaveGame.h"
#include "platform/memcard/LibMc.h"
#include "platform/memcard/McCardStore.h"
#include "platform/sif/IopBoot.h"
#include "storage/MemoryStore.h"

namespace cardfilefuzz {

namespace {

void Check(bool condition)
{
    if (!condition) std::abort();
}

using Bytes = std::vector<uint8_t>;

// The data of a copy whose CRC holds.
bool GoodCopy(const Bytes& file, Bytes& body)
{
    if (file.size() <= 4) return false;
    uint32_t word = 0;
    std::memcpy(&word, file.data(), 4);
    if (CardFileCrc32(file.data() + 4, uint32_t(file.size() - 4)) != word) return false;
    body.assign(file.begin() + 4, file.end());
    return true;
}

Bytes Contents(CMemoryStore& store)
{
    store.SeekToStart();
    const uint8_t* bytes = store.GetDirectPointer();
    return bytes ? Bytes(bytes, bytes + store.GetSize()) : Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string code = kDefaultProductCode;
    static const bool ready = [] {
        SetLogEcho(0);
        EnlistProgramClasses();
        RegisterStaticClasses();
        std::string root = (std::filesystem::temp_directory_path() / "zov-cardfuzz.XXXXXX").string();
        Check(::mkdtemp(root.data()) != nullptr);
        mc::SetMcCardRootForTests(root);
        mc::SetMcHostSync(false);
        Check(sceSifLoadModule("host:SYS\\MCSERV.IRX", 0, nullptr) > 0);
        Check(sceMcInit() == 0);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(mc::McCardRoot(), ec);
        });
        return true;
    }();
    (void)ready;
    if (size < 2 || size > 0x8000) return 0;
    const size_t wanted = size_t(data[0]) | size_t(data[1]) << 8;
    const size_t mainSize = wanted < size - 2 ? wanted : size - 2;
    const Bytes main(data + 2, data + 2 + mainSize);
    const Bytes backup(data + 2 + mainSize, data + size);
    const std::string dir = GetSaveDirectory(code);
    const std::string file = GetSaveSlotFileName(code, 0);
    mc::SwapMcCard(0);
    Check(mc::WriteMcCardFile(0, dir + "/" + file, main));
    Check(mc::WriteMcCardFile(0, dir + "/" + file + "_BU", backup));

    CPs2MemCard card;
    Check(card.Probe(0, 0, nullptr) == 0);
    Check(card.ChangeDirectory(dir, nullptr) == 0);
    uint32_t firstWord = kCardFilePlaceholder;
    if (main.size() >= 4) std::memcpy(&firstWord, main.data(), 4);
    Check(card.ReadFileTag(file) == firstWord);

    CMemoryStore store;
    store.Open();
    store.Write("held", 4);
    const uint8_t loaded = card.LoadObject(file, store);
    Bytes mainBody, backupBody;
    const bool mainGood = GoodCopy(main, mainBody);
    const bool backupGood = GoodCopy(backup, backupBody);
    const Bytes held = Contents(store);
    if (mainGood) {
        Check(loaded == 1 && held == mainBody);
    } else if (backupGood) {
        Check(held == backupBody);
        if (loaded) {
            // The main file was rewritten from the backup.
            Bytes rewritten;
            Check(mc::ReadMcCardFile(0, dir + "/" + file, rewritten) && rewritten == backup);
        }
    } else {
        Check(loaded == 0 && held == (Bytes{'h', 'e', 'l', 'd'}));
    }
    if (loaded) {
        std::string name;
        GetSaveSlotName(name, store);
        GetSaveSlotMission(name, store);
        IsSaveSlotInUse(store);
        ReadSaveGame(name, store, nullptr, nullptr);
    }
    return 0;
}

}  // namespace cardfilefuzz
