#include "gameflow/MemCard.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <string>
#include <vector>

#include "core/MemoryHooks.h"
#include "core/MemoryManager.h"
#include "platform/memcard/McCardStore.h"
#include "storage/MemoryStore.h"
#include "support/LogRecorder.h"
#include "support/MemCardFixture.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Pattern(size_t size, uint8_t seed)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(seed + i * 7);
    return bytes;
}

Bytes Word(uint32_t value)
{
    Bytes bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

// A card file as the layer writes it: the word, then the data.
Bytes CardFile(uint32_t word, const Bytes& data)
{
    Bytes file = Word(word);
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

class MemCardTest : public testing::Test, public MemCardFixture {
protected:
    void SetUp() override
    {
        StartCards();
        CPs2MemCard::ResetLastInfoResults();
        ASSERT_EQ(card.Probe(0, 0, nullptr), 0);
    }
    void TearDown() override { StopCards(); }

    uint8_t Save(const std::string& name, const Bytes& data, uint8_t noBackup = 0)
    {
        CMemoryStore store;
        store.Open();
        store.Write(data.data(), uint32_t(data.size()));
        store.SeekToStart();
        return card.SaveObject(name, store, noBackup);
    }
    // Loads into a store that held "old"; what it holds afterwards.
    uint8_t Load(const std::string& name, Bytes& held)
    {
        CMemoryStore store;
        store.Open();
        store.Write("old", 3);
        const uint8_t loaded = card.LoadObject(name, store);
        held.assign(store.GetDirectPointer() - store.GetPosition(),
                    store.GetDirectPointer() - store.GetPosition() + store.GetSize());
        return loaded;
    }
    static Bytes OnCard(const std::string& path)
    {
        Bytes bytes;
        mc::ReadMcCardFile(0, path, bytes);
        return bytes;
    }

    CPs2MemCard card;
    const Bytes old{'o', 'l', 'd'};
};

}  // namespace

TEST(CardFileCrc32Test, IsCrc32Bzip2)
{
    const char* check = "123456789";
    EXPECT_EQ(CardFileCrc32(reinterpret_cast<const uint8_t*>(check), 9), 0xFC891918u);
    EXPECT_EQ(CardFileCrc32(nullptr, 0), 0u);
    const uint8_t zero = 0;
    EXPECT_EQ(CardFileCrc32(&zero, 1), 0xB1F7404Bu);
    EXPECT_EQ(CardFileCrcTable()[1], 0x04C11DB7u);
    EXPECT_EQ(CardFileCrcTable()[255], 0xB1F740B4u);
}

TEST_F(MemCardTest, SavesTheCrcThenTheDataAndAnIdenticalBackup)
{
    const Bytes data = Pattern(4096, 3);
    ASSERT_EQ(Save("SAVE", data), 1);
    const Bytes main = OnCard("/SAVE");
    ASSERT_EQ(main.size(), 4100u);
    EXPECT_EQ(main, CardFile(CardFileCrc32(data.data(), 4096), data));
    EXPECT_EQ(OnCard("/SAVE_BU"), main);
    EXPECT_EQ(card.ReadFileTag("SAVE"), CardFileCrc32(data.data(), 4096));
    Bytes held;
    EXPECT_EQ(Load("SAVE", held), 1);
    EXPECT_EQ(held, data);
}

TEST_F(MemCardTest, NoBackupWithTheNoBackupFlagOrWithoutTheBackupFlag)
{
    ASSERT_EQ(Save("A", Pattern(10, 1), 1), 1);
    card.SetBackup(0);
    ASSERT_EQ(Save("B", Pattern(10, 1)), 1);
    EXPECT_EQ(mc::ListMcCard(0), (std::vector<std::string>{"/A", "/B"}));
}

TEST_F(MemCardTest, MainFileStoppedBetweenItsTwoWritesLoadsFromTheBackupAndIsRewritten)
{
    const Bytes first = Pattern(4096, 1);
    ASSERT_EQ(Save("SAVE", first), 1);
    // Pulled right after the data: the CRC word never replaces the marker.
    mc::StopMcWriteAfter(0, 4100);
    EXPECT_EQ(Save("SAVE", Pattern(4096, 9)), 0);
    EXPECT_EQ(OnCard("/SAVE"), CardFile(kCardFilePlaceholder, Pattern(4096, 9)));
    mc::InsertMcCard(0);
    ASSERT_EQ(card.Probe(0, 0, nullptr), 0);
    EXPECT_EQ(card.ReadFileTag("SAVE"), kCardFilePlaceholder);
    Bytes held;
    EXPECT_EQ(Load("SAVE", held), 1);
    EXPECT_EQ(held, first);
    EXPECT_EQ(OnCard("/SAVE"), OnCard("/SAVE_BU"));
}

TEST_F(MemCardTest, MainFilesOfNoMoreThanFourBytesCountAsDamaged)
{
    const Bytes data = Pattern(100, 5);
    ASSERT_EQ(Save("S", data), 1);
    for (size_t size = 0; size <= 4; ++size) {
        ASSERT_TRUE(mc::WriteMcCardFile(0, "/S", Bytes(size, 0)));
        Bytes held;
        EXPECT_EQ(Load("S", held), 1) << size;
        EXPECT_EQ(held, data) << size;
        EXPECT_EQ(OnCard("/S").size(), 104u) << size;
    }
}

TEST_F(MemCardTest, BothCopiesDamagedFailsAndLeavesTheStorage)
{
    ASSERT_EQ(Save("S", Pattern(100, 5)), 1);
    Bytes main = OnCard("/S");
    main[50] ^= 1;
    mc::WriteMcCardFile(0, "/S", main);
    mc::WriteMcCardFile(0, "/S_BU", main);
    Bytes held;
    EXPECT_EQ(Load("S", held), 0);
    EXPECT_EQ(held, old);
    EXPECT_EQ(Load("MISSING", held), 0);
    EXPECT_EQ(held, old);
}

// A copy larger than a card holds is refused by its size, before its bytes
// are asked for (a request the heap cannot serve would stop the game): the
// backup serves, which one line says, and with both too large the failure
// names the size.
TEST_F(MemCardTest, ACopyLargerThanACardHoldsIsRefusedByItsSizeAndTheBackupServes)
{
    const Bytes data = Pattern(100, 5);
    ASSERT_EQ(Save("S", data), 1);
    const Bytes backup = OnCard("/S_BU");
    const Bytes huge(mc::kFormattedFreeClusters * mc::kClusterSize + 1, 0);
    ASSERT_TRUE(mc::WriteMcCardFile(0, "/S", huge));
    Bytes held;
    {
        // The backup serving is said once, naming the file and why.
        CLogRecorder log;
        EXPECT_EQ(Load("S", held), 1);
        EXPECT_EQ(log.Count(kLogInfo, "file S: " + std::to_string(huge.size()) +
                                             " bytes, more than a memory card holds"),
                  1u);
        EXPECT_EQ(log.Count(kLogInfo, "its backup was read instead and the file written anew from it"), 1u);
    }
    EXPECT_EQ(held, data);
    ASSERT_TRUE(mc::WriteMcCardFile(0, "/S", huge));
    ASSERT_TRUE(mc::WriteMcCardFile(0, "/S_BU", huge));
    EXPECT_EQ(Load("S", held), 0);
    EXPECT_EQ(held, old);
    const std::string sizeWhy = std::to_string(huge.size()) + " bytes, more than a memory card holds";
    EXPECT_NE(card.GetFailure().find("S: " + sizeWhy), std::string::npos) << card.GetFailure();
    EXPECT_NE(card.GetFailure().find("S_BU: " + sizeWhy), std::string::npos) << card.GetFailure();
}

// The size limit is the card's bytes, not its count of clusters: a copy of
// 64 clusters (the most one transfer takes), far more bytes than the card
// has clusters, is read and checked like any other and loads.
TEST_F(MemCardTest, ACopyOfMoreBytesThanTheCardHasClustersLoads)
{
    const Bytes data = Pattern(64 * mc::kClusterSize - 4, 6);
    ASSERT_GT(data.size(), mc::kFormattedFreeClusters);
    ASSERT_TRUE(mc::WriteMcCardFile(0, "/S", CardFile(CardFileCrc32(data.data(), uint32_t(data.size())), data)));
    Bytes held;
    CLogRecorder log;
    EXPECT_EQ(Load("S", held), 1) << card.GetFailure();
    EXPECT_EQ(held, data);
    EXPECT_EQ(log.Count(kLogInfo, "more than a memory card holds"), 0u);
}

// A save larger than the heap's largest block: its staging buffer is refused
// and the save fails with a line saying so, where the program would stop.
TEST_F(MemCardTest, ASaveTheHeapCannotStageFailsWithItsSizeAndThePlayGoesOn)
{
    const uint32_t size = CMemoryManager::kLargestHeapRequest + 1;
    std::vector<uint8_t> bytes(size, 7);
    CMemoryStore store(bytes.data(), size, true);
    ASSERT_EQ(InstallMemoryFunctions(MemoryManagerInitHook, MemoryManagerShutdownHook, MemoryManagerAllocateHook,
                                     MemoryManagerAllocateAlignedHook, MemoryManagerReallocateHook,
                                     MemoryManagerFreeHook),
              1);
    const uint8_t saved = card.SaveObject("BIG", store, 0);
    const std::string failure = card.GetFailure();
    RemoveMemoryFunctions();
    EXPECT_EQ(saved, 0);
    EXPECT_NE(failure.find("no memory for the 16777216 bytes of BIG"), std::string::npos) << failure;
    EXPECT_TRUE(OnCard("/BIG").empty());
}

TEST_F(MemCardTest, FailedRewriteAnswersZeroWithTheBackupInTheStorage)
{
    const Bytes data = Pattern(100, 5);
    ASSERT_EQ(Save("S", data), 1);
    mc::WriteMcCardFile(0, "/S", Bytes{1, 2, 3});
    mc::StopMcWriteAfter(0, 0);
    Bytes held;
    EXPECT_EQ(Load("S", held), 0);
    EXPECT_EQ(held, data);
}

TEST_F(MemCardTest, ShorterSaveOverALongerFileLoads)
{
    ASSERT_EQ(Save("S", Pattern(4096, 1)), 1);
    const Bytes shorter = Pattern(1000, 2);
    ASSERT_EQ(Save("S", shorter), 1);
    EXPECT_EQ(OnCard("/S").size(), 1004u);
    Bytes held;
    EXPECT_EQ(Load("S", held), 1);
    EXPECT_EQ(held, shorter);
}

TEST_F(MemCardTest, FileTagIsZeroForAnotherCardTypeAndTheMarkerForAMissingFile)
{
    EXPECT_EQ(card.ReadFileTag("MISSING"), kCardFilePlaceholder);
    mc::WriteMcCardFile(0, "/SHORT", Bytes{1, 2, 3});
    EXPECT_EQ(card.ReadFileTag("SHORT"), kCardFilePlaceholder);
    mc::InsertMcCard(0, mc::kCardPocket);
    ASSERT_EQ(card.Probe(0, 0, nullptr), 0);
    EXPECT_EQ(card.GetCardType(), mc::kCardPocket);
    EXPECT_EQ(card.ReadFileTag("SHORT"), 0u);
    Bytes held;
    EXPECT_EQ(Load("SHORT", held), 0);
    int32_t handle = 5;
    EXPECT_EQ(card.Open(&handle, "SHORT", kCardOpenRead), 1);
    EXPECT_EQ(handle, -1);
}

TEST_F(MemCardTest, BadPortOrSlotAndUnformattingAnUnformattedCardMakeNoRequest)
{
    mc::FailNextMcRequest();
    EXPECT_EQ(card.Probe(2, 0, nullptr), 1);
    EXPECT_EQ(card.Probe(0, 1, nullptr), 1);
    EXPECT_EQ(card.Probe(-1, 0, nullptr), 1);
    // The scripted failure is still there for the next request.
    EXPECT_EQ(Done(sceMcMkdir(0, 0, "x")), mc::kMcErrFailed);

    mc::InsertMcCard(0, mc::kCardMemory, false);
    ASSERT_EQ(card.Probe(0, 0, nullptr), 0);
    EXPECT_FALSE(card.IsFormatted());
    mc::FailNextMcRequest();
    EXPECT_EQ(card.Unformat(), 0);
    EXPECT_EQ(Done(sceMcMkdir(0, 0, "x")), mc::kMcErrFailed);
    EXPECT_EQ(card.Format(), 0);
    EXPECT_TRUE(card.IsFormatted());
    EXPECT_EQ(card.Unformat(), 0);
    ASSERT_EQ(card.Probe(0, 0, nullptr), 0);
    EXPECT_FALSE(card.IsFormatted());
}

TEST_F(MemCardTest, ProbeReportsAChangedCardOnce)
{
    uint8_t changed = 9;
    ASSERT_EQ(card.Probe(0, 0, &changed), 0);
    EXPECT_EQ(changed, 1);  // the set-up saw a new card; now the same one
    ASSERT_EQ(card.Probe(0, 0, &changed), 0);
    EXPECT_EQ(changed, 0);
    mc::SwapMcCard(0);
    ASSERT_EQ(card.Probe(0, 0, &changed), 0);
    EXPECT_EQ(changed, 1);
    ASSERT_EQ(card.Probe(0, 0, &changed), 0);
    EXPECT_EQ(changed, 1);  // from "new card" back to "same card"
    ASSERT_EQ(card.Probe(0, 0, &changed), 0);
    EXPECT_EQ(changed, 0);
    ASSERT_EQ(card.Probe(1, 0, &changed), 0);
    EXPECT_EQ(card.GetCardType(), 0);
}

TEST_F(MemCardTest, ListsADirectoryInBatchesOf32)
{
    ASSERT_EQ(card.MakeDirectory("/D"), 0);
    EXPECT_EQ(card.MakeDirectory("/D"), 1);
    ASSERT_EQ(card.ChangeDirectory("/D", nullptr), 0);
    for (int i = 0; i < 40; ++i) mc::WriteMcCardFile(0, "/D/f" + std::to_string(100 + i), Bytes{1});
    std::list<std::string> names{"before"};
    uint8_t count = 0;
    EXPECT_EQ(card.ListDirectory("f*", names, &count), 0);
    EXPECT_EQ(count, 40);
    ASSERT_EQ(names.size(), 41u);
    EXPECT_EQ(names.back(), "f139");
    EXPECT_EQ(card.ListDirectory("/NOWHERE/*", names, &count), 1);
    EXPECT_EQ(count, 0);
}

// Run only as the child of the test below: saves without end until killed.
TEST(MemCardChild, DISABLED_SavesWithoutEnd)
{
    if (!std::getenv("ZOV_TEST_CARD_CHILD")) GTEST_SKIP();
    EnlistPlatformMemCardClasses();
    ASSERT_GT(sceSifLoadModule("host:SYS\\MCSERV.IRX", 0, nullptr), 0);
    ASSERT_EQ(sceMcInit(), 0);
    CPs2MemCard card;
    ASSERT_EQ(card.Probe(0, 0, nullptr), 0);
    for (uint32_t turn = 0;; ++turn) {
        const Bytes data = Pattern(turn % 2 ? 2000 : 4096, uint8_t(turn));
        CMemoryStore store;
        store.Open();
        store.Write(data.data(), uint32_t(data.size()));
        store.SeekToStart();
        card.SaveObject("SAVE", store, 0);
    }
}

TEST(MemCardKillTest, ProcessKilledInTheMiddleOfASaveLeavesEveryHostFileWhole)
{
    TempDir cards("zov-cardkill");
    // The child saves without end; it is killed once saves have begun.
    const std::string program = BuiltProgram("test_gameflow").string();
    // Everything the child needs is made before the fork: after it, only
    // calls that are safe in a copy of a threaded process.
    std::vector<std::string> environment = {"ZOV_CARD_ROOT=" + cards.Path().string(), "ZOV_TEST_CARD_CHILD=1"};
    for (char** entry = environ; *entry; ++entry)
        if (std::strncmp(*entry, "ZOV_CARD_ROOT=", 14) != 0) environment.emplace_back(*entry);
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string filter = "--gtest_filter=MemCardChild.DISABLED_SavesWithoutEnd";
    std::string disabled = "--gtest_also_run_disabled_tests";
    std::string path = program;
    char* argv[] = {path.data(), filter.data(), disabled.data(), nullptr};
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int devnull = ::open("/dev/null", O_WRONLY);
        ::dup2(devnull, 1);
        ::dup2(devnull, 2);
        ::execve(path.c_str(), argv, envp.data());
        ::_exit(127);
    }
    const auto started = std::chrono::steady_clock::now();
    while (!cards.Exists("port0/SAVE_BU") && std::chrono::steady_clock::now() - started < std::chrono::seconds(20))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(37));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    uint32_t saveFiles = 0;
    for (const std::string& name : ListTree(cards.Path() / "port0")) {
        std::ifstream in(cards.Path() / "port0" / name, std::ios::binary);
        const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Each request's change is whole: an emptied file, the marker
        // alone, or the marker or CRC with all of one body.
        ASSERT_TRUE(file.size() == 0 || file.size() == 4 || file.size() == 2004 || file.size() == 4100)
            << name << " " << file.size();
        if (file.size() > 4) {
            uint32_t word = 0;
            std::memcpy(&word, file.data(), 4);
            EXPECT_TRUE(word == kCardFilePlaceholder || word == CardFileCrc32(file.data() + 4, uint32_t(file.size() - 4)))
                << name;
            ++saveFiles;
        }
    }
    EXPECT_GE(saveFiles, 1u);
    std::ifstream book(cards.Path() / "port0.card");
    std::string text((std::istreambuf_iterator<char>(book)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.rfind("type 2\nformatted 1\nserial ", 0), 0u) << text;
}
