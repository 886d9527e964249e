#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/ClassManager.h"
#include "core/Value.h"
#include "game/VoskarGame.h"
#include "gameflow/MemCard.h"
#include "gameflow/SaveGame.h"
#include "mission/MissionMgrTask.h"
#include "platform/memcard/McCardStore.h"
#include "script/ScriptEngine.h"
#include "storage/MemoryStore.h"
#include "support/MemCardFixture.h"
#include "game/GameCommandFixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
const std::string kDir = "/BASLUS-47719";
const std::string kIcon = "ICON-BYTES";

class MemoryCardCommandsTest : public GameCommandTest, public MemCardFixture {
protected:
    void SetUp() override
    {
        GameCommandTest::SetUp();
        StartCards();
        CPs2MemCard::ResetLastInfoResults();
        Start(true, {{"icon.icon", kIcon}});
        // The start-up stage that names the save-game variables has not run.
        GetClassManager()->RegisterObject("SaveGameVars", game->GetMissionMgr());
    }
    void TearDown() override
    {
        GameCommandTest::TearDown();
        StopCards();
    }

    std::string Var(const std::string& name)
    {
        CValue value;
        if (game->GetScriptEngine()->GetGlobalVar(name, value) != 0) return "<unset>";
        return value.ToString();
    }
    uint32_t Num(const std::string& name)
    {
        CValue value;
        game->GetScriptEngine()->GetGlobalVar(name, value);
        return value.AsULong();
    }
    bool HasVar(const std::string& name)
    {
        CValue value;
        return game->GetScriptEngine()->GetGlobalVar(name, value) == 0;
    }
    // The answer of one line in gReturn.
    std::string Answer(const std::string& line)
    {
        game->GetScriptEngine()->RemoveGlobalVar("gReturn");
        Run(line);
        return Var("gReturn");
    }
    static Bytes OnCard(const std::string& path)
    {
        Bytes bytes;
        mc::ReadMcCardFile(0, path, bytes);
        return bytes;
    }
    // A card laid out by "mcact 1".
    void LayOut() { ASSERT_EQ(Answer("mcact 1"), "Game_Select_Screen"); }
};

// The card's own host files: slot 1's file and its backup on port 0.
const std::string kSlot1 = kDir + "/BASLUS-47719";

// A host file's bytes ("a directory" for a directory).
std::string HostBytes(const std::filesystem::path& path)
{
    if (std::filesystem::is_directory(std::filesystem::symlink_status(path))) return "a directory";
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The process may not make a file larger than the limit while it lives
// (writes past it fail as on a full disk: "File too large").
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldSignal = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        signal(SIGXFSZ, m_oldSignal);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    sighandler_t m_oldSignal;
};

// A save that cannot be written: what goes wrong with the card's files
// before it (or while it runs), and what its error line says of it.
struct SaveFailure {
    const char* name;
    std::function<void(const std::filesystem::path& card, CScriptEngine& script)> harm;
    bool diskFull;      // the save runs with files limited to 4099 bytes
    bool harmsTheSave;  // the harm is to the old save's own files
    const char* reason;
};

void PrintTo(const SaveFailure& failure, std::ostream* out) { *out << failure.name; }

class MemoryCardSaveFailureTest : public MemoryCardCommandsTest, public testing::WithParamInterface<SaveFailure> {};

}  // namespace

TEST_F(MemoryCardCommandsTest, WorkingSlotTakesOneArgumentAndOnlySlotsOneToEight)
{
    Run("getslot");
    EXPECT_EQ(Num("gReturn"), 1u);
    EXPECT_EQ(Run("setslot 9").result, 0);
    Run("getslot");
    EXPECT_EQ(Num("gReturn"), 255u);
    EXPECT_EQ(Run("setslot 4").result, 0);
    EXPECT_EQ(Run("setslot 1, 2").result, 702);
    EXPECT_EQ(Run("setslot").result, 702);
    EXPECT_EQ(game->GetWorkingSlot(), 4);
    Run("getslot mine");
    EXPECT_EQ(Num("mine"), 4u);
    Run("MCRestoreWorkingSlot");
    EXPECT_EQ(game->GetWorkingSlot(), 255);
}

TEST_F(MemoryCardCommandsTest, PortCommandsAnswerInGReturnOrTheVariableNamed)
{
    EXPECT_EQ(Answer("mcstate 1"), "Sufficient_Memory");
    EXPECT_EQ(Answer("mcstate 2"), "No_Card_Inserted");
    Run("mcstate 1, mine");
    EXPECT_EQ(Var("mine"), "Sufficient_Memory");
    EXPECT_EQ(Answer("mcformatted 1"), "true");
    EXPECT_EQ(Answer("mcformatted 2"), "false");
    EXPECT_EQ(Run("mcformatted").result, 702);
    EXPECT_EQ(Run("mcstate 3").result, 1);
    EXPECT_EQ(Var("gReturn"), "Error");
    EXPECT_EQ(Answer("mcgetmem 1"), "8000");
    EXPECT_EQ(Answer("mcgetmem 2"), "Error");
    EXPECT_EQ(Answer("mcpresent"), "true");
    EXPECT_EQ(Answer("MCGetCardToSelect"), "1");
    EXPECT_EQ(Answer("mcgetactscreen 1"), "Create_Confirm");
    mc::InsertMcCard(1, mc::kCardMemory, false);
    EXPECT_EQ(Answer("mcstate 2"), "Not_Formatted");
    EXPECT_EQ(Answer("mccanselect 2"), "true");
    mc::InsertMcCard(1, mc::kCardPocket);
    EXPECT_EQ(Answer("mcgetdisplay 2"), "Wrong_Card_Type");
}

TEST_F(MemoryCardCommandsTest, ActLaysOutAFreshCardOnce)
{
    LayOut();
    std::vector<std::string> expected{kDir};
    for (const char* name : {"BASLUS-47719", "BASLUS-47719_BU", "XGSave2", "XGSave2_BU", "XGSave3", "XGSave3_BU",
                             "XGSave4", "XGSave4_BU", "XGSave5", "XGSave5_BU", "XGSave6", "XGSave6_BU", "XGSave7",
                             "XGSave7_BU", "XGSave8", "XGSave8_BU", "icon.icon", "icon.sys"})
        expected.push_back(kDir + "/" + name);
    EXPECT_EQ(mc::ListMcCard(0), expected);
    EXPECT_EQ(OnCard(kDir + "/icon.sys").size(), 964u);
    const Bytes icon = OnCard(kDir + "/icon.icon");
    EXPECT_EQ(std::string(icon.begin(), icon.end()), kIcon);
    const Bytes slot = OnCard(kDir + "/XGSave5");
    ASSERT_EQ(slot.size(), 4100u);
    EXPECT_EQ(OnCard(kDir + "/XGSave5_BU"), slot);
    EXPECT_EQ(Bytes(slot.begin() + 4, slot.begin() + 6), (Bytes{2, 0}));
    EXPECT_EQ(std::string(slot.begin() + 6, slot.begin() + 38), std::string(32, ' '));
    EXPECT_EQ(slot[38], 0);
    EXPECT_EQ(Answer("mcstate 1"), "Has_Saves");
    // A card that holds the save data is left as it is.
    mc::WriteMcCardFile(0, kDir + "/marker", Bytes{1});
    LayOut();
    EXPECT_EQ(OnCard(kDir + "/marker"), Bytes{1});
    EXPECT_EQ(Answer("MCGetStartingSlot"), "Slot1");
    EXPECT_EQ(Answer("mcgetslotname"), "Empty_Save_Game_Name");
    EXPECT_EQ(Answer("mcgetnextinslot"), "None");
}

TEST_F(MemoryCardCommandsTest, SavesLoadsRenamesAndErasesASlot)
{
    LayOut();
    Run("tagsgvar gLevel");
    Run("set $gLevel = 7");
    Run("setslot 3");
    EXPECT_EQ(Answer("savetoslot"), "Save_Success");
    EXPECT_EQ(game->GetSaveSlot(), 3);
    EXPECT_EQ(Answer("mcgetslotname"), "Game 3");
    EXPECT_EQ(Answer("MCCanLoadSlot"), "true");
    EXPECT_EQ(Answer("MCCanSaveSlot"), "true");
    EXPECT_EQ(Answer("MCGetStartingSlot"), "Slot3");
    EXPECT_EQ(Run("nameslot Hero").result, 0);
    EXPECT_EQ(Var("gReturn"), "Rename_Success");
    EXPECT_EQ(Answer("mcgetslotname"), "Hero");
    EXPECT_EQ(Answer("MCCanSaveSlot"), "true");
    Run("set $gLevel = 1");
    EXPECT_EQ(Answer("loadslot"), "Load_Success");
    EXPECT_EQ(Var("gLevel"), "7");
    // Erasing the slot last saved: nothing to save over any more.
    EXPECT_EQ(Answer("eraseslot"), "Erase_Success");
    EXPECT_EQ(game->GetSaveSlot(), 255);
    EXPECT_EQ(Answer("MCCanSaveSlot"), "false");
    EXPECT_EQ(Answer("MCCanEraseSlot"), "false");
    Run("setslot 9");
    EXPECT_EQ(Answer("savetoslot"), "Save_Failure");
}

TEST_F(MemoryCardCommandsTest, AnotherCardWithAnotherSaveInTheSlotCannotBeSavedOver)
{
    LayOut();
    Run("setslot 2");
    ASSERT_EQ(Answer("savetoslot"), "Save_Success");
    // What this card holds now, to be put on another card below.
    std::vector<std::pair<std::string, Bytes>> other;
    for (const std::string& path : mc::ListMcCard(0))
        if (path != kDir) other.emplace_back(path, OnCard(path));
    Run("nameslot Mine");
    EXPECT_EQ(Answer("loadslot"), "Load_Success");
    EXPECT_EQ(Answer("MCCanSaveSlot"), "true");
    mc::SwapMcCard(0);
    for (const auto& [path, bytes] : other) mc::WriteMcCardFile(0, path, bytes);
    EXPECT_EQ(Answer("mcstate 1"), "Has_Saves");
    EXPECT_EQ(Answer("MCCanSaveSlot"), "false");
}

TEST_F(MemoryCardCommandsTest, InfoSetsOnlySevenSlotNames)
{
    LayOut();
    Run("setslot 8");
    Run("savetoslot");
    Run("setslot 2");
    Run("savetoslot");
    Run("mcinfo");
    EXPECT_EQ(Var("gReturn"), "true");
    EXPECT_EQ(Var("gReturn2"), "Game 2");
    EXPECT_EQ(Var("gReturn1"), std::string(32, ' '));
    EXPECT_TRUE(HasVar("gReturn7"));
    EXPECT_FALSE(HasVar("gReturn8"));
    EXPECT_EQ(Var("gReturnhassaves"), "true");
    EXPECT_TRUE(HasVar("gReturnport"));
    EXPECT_EQ(Num("gReturnport"), 0u);
}

TEST_F(MemoryCardCommandsTest, ExactlyOneHundredSixtyFreeClustersSufficeForTheStateButNotForInfo)
{
    mc::FillMcCard(0, 160);
    EXPECT_EQ(Answer("mcstate 1"), "Sufficient_Memory");
    Run("mcinfo");
    EXPECT_EQ(Var("gReturn"), "false");
    EXPECT_EQ(Var("gReturnformatted"), "false");
    EXPECT_EQ(Var("gReturn1"), "");
    EXPECT_FALSE(HasVar("gReturn8"));
    mc::FillMcCard(0, 161);
    Run("mcinfo");
    EXPECT_EQ(Var("gReturn"), "true");
    mc::FillMcCard(0, 159);
    EXPECT_EQ(Answer("mcstate 1"), "Insufficient_Memory");
    EXPECT_EQ(Answer("mcact 1"), "Error");
}

TEST_F(MemoryCardCommandsTest, StartingSlotOnAnEmptyCardIsSlotOne)
{
    LayOut();
    EXPECT_EQ(Answer("MCGetStartingSlot"), "Slot1");
    mc::RemoveMcCard(0);
    EXPECT_EQ(Answer("MCGetStartingSlot"), "Slot0");
}

TEST_F(MemoryCardCommandsTest, RepairMovesTheOldSaveIntoSlotOne)
{
    LayOut();
    CMemoryStore body;
    body.Open();
    WriteSaveGame("Old Game", body, nullptr, nullptr);
    const uint8_t* data = body.GetDirectPointer() - body.GetPosition();
    const Bytes bytes(data, data + body.GetSize());
    Bytes file(4);
    const uint32_t crc = CardFileCrc32(bytes.data(), uint32_t(bytes.size()));
    std::memcpy(file.data(), &crc, 4);
    file.insert(file.end(), bytes.begin(), bytes.end());
    mc::WriteMcCardFile(0, kDir + "/VOZAZO-12345", file);
    mc::WriteMcCardFile(0, kDir + "/VOZAZO-12345_BU", file);
    const Outcome outcome = Run("mcrepair");
    EXPECT_TRUE(Has(outcome.log, "Files repaired.")) << outcome.log;
    EXPECT_EQ(OnCard(kDir + "/BASLUS-47719"), file);
    EXPECT_EQ(OnCard(kDir + "/BASLUS-47719_BU"), file);
    EXPECT_TRUE(OnCard(kDir + "/VOZAZO-12345").empty());
    EXPECT_TRUE(OnCard(kDir + "/VOZAZO-12345_BU").empty());
    Run("setslot 1");
    EXPECT_EQ(Answer("mcgetslotname"), "Old Game");
}

// A slot file whose check word was made right for a damaged body: the body
// is checked whole before anything reads it, and refused as a damaged save
// is: nothing is loaded or logged from it, and a whole backup serves.
TEST_F(MemoryCardCommandsTest, ABodyWhoseCheckWordWasMadeRightIsCheckedBeforeItIsReadBack)
{
    const struct {
        const char* name;
        std::function<void(Bytes&)> harm;
    } harms[] = {
        {"cut to 8 bytes", [](Bytes& body) { body.resize(8); }},
        {"a variable name of raw 0xFF bytes",
         [](Bytes& body) {
             const std::string name = "glevel";
             const auto at = std::search(body.begin(), body.end(), name.begin(), name.end());
             ASSERT_NE(at, body.end());
             std::fill(at, at + long(name.size()), uint8_t(0xFF));
         }},
    };
    LayOut();
    Run("tagsgvar gLevel");
    Run("set $gLevel = 7");
    Run("setslot 1");
    ASSERT_EQ(Answer("savetoslot"), "Save_Success");
    const Bytes saved = OnCard(kSlot1);
    ASSERT_EQ(saved.size(), 4100u);
    for (const auto& h : harms) {
        for (const bool backupToo : {true, false}) {
            SCOPED_TRACE(std::string(h.name) + (backupToo ? ", the backup too" : ", the file alone"));
            Bytes body(saved.begin() + 4, saved.end());
            h.harm(body);
            Bytes file(4);
            const uint32_t crc = CardFileCrc32(body.data(), uint32_t(body.size()));
            std::memcpy(file.data(), &crc, 4);
            file.insert(file.end(), body.begin(), body.end());
            ASSERT_TRUE(mc::WriteMcCardFile(0, kSlot1, file));
            ASSERT_TRUE(mc::WriteMcCardFile(0, kSlot1 + "_BU", backupToo ? file : saved));
            Run("set $gLevel = 1");
            std::string log;
            const auto answer = [&](const std::string& line) {
                game->GetScriptEngine()->RemoveGlobalVar("gReturn");
                log += Run(line).log;
                return Var("gReturn");
            };
            if (backupToo) {
                EXPECT_EQ(answer("MCCanLoadSlot"), "false");
                EXPECT_EQ(answer("mcgetslotname"), "Error_In_Save_Slot");
                EXPECT_EQ(answer("loadslot"), "Load_Failure");
                EXPECT_EQ(Var("gLevel"), "1");
                EXPECT_EQ(OnCard(kSlot1), file) << "the damaged file is left as it is";
                EXPECT_FALSE(Has(log, "Loading var")) << log;
            } else {
                EXPECT_EQ(answer("MCCanLoadSlot"), "true");
                EXPECT_EQ(answer("loadslot"), "Load_Success");
                EXPECT_EQ(Var("gLevel"), "7");
                EXPECT_EQ(OnCard(kSlot1), saved) << "the file is written again from its backup";
            }
            EXPECT_EQ(log.find('\xFF'), std::string::npos) << log;
        }
    }
}

TEST_F(MemoryCardCommandsTest, StartPageAfterAPlayedMissionSavesWhenAsked)
{
    LayOut();
    Run("setslot 1");
    ASSERT_EQ(Answer("savetoslot"), "Save_Success");
    EXPECT_EQ(Answer("MCGetMemoryCardStartPage"), "Game_Select_Screen");
    EXPECT_EQ(Answer("MCWillAccessMemoryCardOnStart"), "true");
    Run("DetermineReturnToUI m01");
    ASSERT_FALSE(game->GetMissionToSelect().empty());
    Run("set $gShouldSave = true");
    EXPECT_EQ(Answer("MCWillAccessMemoryCardOnStart"), "true");
    Run("mcgetstart 0, page");
    EXPECT_EQ(Var("page"), "Just_Save");
    EXPECT_EQ(Var("gShouldSave"), "false");
    EXPECT_EQ(Answer("mcgetstart"), "Continue_Game");
    Run("ReturnToOptions");
    EXPECT_EQ(Answer("mcgetstart"), "Options");
}

TEST_F(MemoryCardCommandsTest, MenuMessagesFollowTheCardOnPortZero)
{
    EXPECT_EQ(Answer("mmloadmsg"), "Load_NoData");
    EXPECT_EQ(Answer("optsavemsg"), "Save_Create");
    EXPECT_EQ(Answer("mmoptsave"), "Save_Success");
    EXPECT_EQ(game->GetSaveSlot(), 1);
    EXPECT_EQ(Answer("mmloadmsg"), "Load_Continue");
    EXPECT_EQ(Answer("optsavemsg"), "Save_InSlot");
    EXPECT_EQ(game->GetWorkingSlot(), 2);
    mc::RemoveMcCard(0);
    EXPECT_EQ(Answer("mmloadmsg"), "Load_NoCard");
    EXPECT_EQ(Answer("optsavemsg"), "Save_NoCard");
    EXPECT_EQ(Answer("mmoptsave"), "Save_NoCard");
}

TEST_P(MemoryCardSaveFailureTest, OldSaveStaysAndTheFailureIsLoggedOnce)
{
    const SaveFailure& failure = GetParam();
    LayOut();
    Run("tagsgvar gLevel");
    Run("set $gLevel = 7");
    Run("setslot 1");
    ASSERT_EQ(Answer("savetoslot"), "Save_Success");
    const uint32_t fingerprint = game->GetSaveId();
    const std::filesystem::path card = cardDir.Path();
    const std::filesystem::path main = card / "port0" / kSlot1.substr(1), backup = main.string() + "_BU";
    const std::string oldSave = HostBytes(main);
    ASSERT_EQ(oldSave.size(), 4100u);
    Run("set $gLevel = 8");
    failure.harm(card, *game->GetScriptEngine());
    const std::string mainBefore = HostBytes(main), backupBefore = HostBytes(backup);

    Outcome outcome;
    {
        std::optional<FileSizeLimit> limit;
        if (failure.diskFull) limit.emplace(4099);
        game->GetScriptEngine()->RemoveGlobalVar("gReturn");
        outcome = Run("savetoslot");
    }
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(Var("gReturn"), "Save_Failure");
    std::istringstream lines(outcome.log);
    std::vector<std::string> errors;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("ERR:", 0) == 0) errors.push_back(line);
    ASSERT_EQ(errors.size(), 1u) << outcome.log;
    EXPECT_TRUE(Has(errors[0], "slot 1")) << errors[0];
    EXPECT_TRUE(Has(errors[0], kSlot1)) << errors[0];
    EXPECT_TRUE(Has(errors[0], failure.reason)) << errors[0];
    // Nothing was saved over, and the old save stays: its backup is as it
    // was (the old save itself, unless the harm was to it), and the main
    // file too, or it holds the mark of a write that did not end, which
    // sends the next load to the backup.
    EXPECT_EQ(game->GetSaveId(), fingerprint);
    EXPECT_TRUE(HostBytes(backup) == backupBefore) << "the backup changed";
    EXPECT_TRUE(failure.harmsTheSave || backupBefore == oldSave);
    const std::string mainAfter = HostBytes(main);
    EXPECT_TRUE(mainAfter == mainBefore || mainAfter == std::string("\x0D\xF0\xAD\xBA", 4))
        << "the main file holds " << mainAfter.size() << " other bytes";
}

INSTANTIATE_TEST_SUITE_P(
    MemoryCardCommands, MemoryCardSaveFailureTest,
    testing::Values(
        SaveFailure{"HostDiskFull", [](const std::filesystem::path&, CScriptEngine&) {}, true, false, "File too large"},
        // The save grows past the card's last free clusters.
        SaveFailure{"CardTooFull",
                    [](const std::filesystem::path&, CScriptEngine& script) {
                        script.SetGlobalVar("gLevel", CValue(std::string(6000, 'x')));
                        mc::FillMcCard(0, 0);
                    },
                    false, false, "the card is full"},
        SaveFailure{"BothCopiesDamaged",
                    [](const std::filesystem::path& card, CScriptEngine&) {
                        for (const char* suffix : {"", "_BU"}) {
                            std::fstream file(card / "port0" / (kSlot1.substr(1) + suffix),
                                              std::ios::in | std::ios::out | std::ios::binary);
                            file.seekp(100);
                            file.put('!');
                        }
                    },
                    false, true, "check word does not match"},
        SaveFailure{"SlotIsADirectory",
                    [](const std::filesystem::path& card, CScriptEngine&) {
                        const std::filesystem::path main = card / "port0" / kSlot1.substr(1);
                        std::filesystem::remove(main);
                        std::filesystem::create_directory(main);
                    },
                    false, true, "is a directory"},
        SaveFailure{"GarbageBookkeeping",
                    [](const std::filesystem::path& card, CScriptEngine&) {
                        std::ofstream(card / "port0.card", std::ios::binary) << "\x01\xFFgarbage 12 type";
                    },
                    false, false, "port0.card"}),
    [](const testing::TestParamInfo<SaveFailure>& info) { return std::string(info.param.name); });

// A save with no card in the port: its one line names the port as the
// card's directory does, the same number twice, and shows the names made
// from the registry's product code through the escaper.
TEST_F(MemoryCardCommandsTest, ASaveWithNoCardNamesItsPortOnceAndTheCardsNamesEscaped)
{
    {
        CaptureStdout quiet;
        game.reset();
    }
    Start(true, {{"icon.icon", kIcon}},
          "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\" + std::string(kConfigKey) +
              "]\r\n\"Packages\"=\"base.pak\"\r\n\"LogToCout\"=1\r\n\"ProductCode\"=\"bas\x1b[31m\"\r\n" +
              RecordingRendererKeys(kConfigKey));
    GetClassManager()->RegisterObject("SaveGameVars", game->GetMissionMgr());
    Run("setslot 1");
    mc::RemoveMcCard(0);
    const Outcome outcome = Run("savetoslot");
    EXPECT_EQ(Var("gReturn"), "Save_Failure");
    const size_t error = outcome.log.find("ERR:");
    ASSERT_NE(error, std::string::npos) << outcome.log;
    const std::string line = outcome.log.substr(error, outcome.log.find('\n', error) - error);
    EXPECT_EQ(line, "ERR:   The game was not saved in slot 1 (the file /BAS\\x1b[31M/BAS\\x1b[31M on the memory card "
                    "in port 0): entering /BAS\\x1b[31M: no card in port 0.");
    EXPECT_EQ(outcome.log.find('\x1b'), std::string::npos) << outcome.log;
}

TEST_F(MemoryCardCommandsTest, CardLaidOutAgainHoldsNoSaveToSaveOver)
{
    // "mccreate" empties every slot of a card that held the running game's
    // save, with or without "mcformat" first: the save is gone, and saving
    // over its slot is refused until the next save or load.
    for (const char* layOutAgain : {"mccreate 1", "mcformat 1"}) {
        SCOPED_TRACE(layOutAgain);
        mc::SwapMcCard(0);
        LayOut();
        Run("setslot 1");
        ASSERT_EQ(Answer("savetoslot"), "Save_Success");
        ASSERT_EQ(Answer("MCCanSaveSlot"), "true");
        Run(layOutAgain);
        EXPECT_EQ(Answer("mccreate 1"), "true");
        EXPECT_EQ(Answer("mcgetslotname"), "Empty_Save_Game_Name");
        EXPECT_EQ(Answer("MCCanSaveSlot"), "false");
        ASSERT_EQ(Answer("savetoslot"), "Save_Success");
        EXPECT_EQ(Answer("MCCanSaveSlot"), "true");
    }
}

TEST_F(MemoryCardCommandsTest, OptionsSaveThatCannotBeWrittenIsLoggedOnce)
{
    LayOut();
    Outcome outcome;
    {
        FileSizeLimit limit(4099);
        game->GetScriptEngine()->RemoveGlobalVar("gReturn");
        outcome = Run("mmoptsave");
    }
    EXPECT_EQ(Var("gReturn"), "Save_Failure");
    EXPECT_EQ(game->GetSaveSlot(), 255);
    const size_t error = outcome.log.find("ERR:");
    ASSERT_NE(error, std::string::npos) << outcome.log;
    EXPECT_EQ(outcome.log.find("ERR:", error + 1), std::string::npos) << outcome.log;
    const std::string line = outcome.log.substr(error, outcome.log.find('\n', error) - error);
    EXPECT_TRUE(Has(line, "slot 1 (the file " + kSlot1 + " ")) << line;
    EXPECT_TRUE(Has(line, "File too large")) << line;
}
