// Memory-card commands: the front end's scripts check the cards, format and
// lay them out, save, load, name and erase the eight slots and ask which
// page comes next. Each command makes its own card object, probes and acts;
// every answer goes to a global variable ("gReturn" unless an argument names
// another) as a word, a number, a text or a truth value. Card errors never
// fail a command: they become answers the scripts act on. A slot's body is
// checked whole before anything reads it (CheckSaveBody): one that fails
// counts as damaged, as one whose check word fails does.
#include <string>

#include "core/ClassManager.h"
#include "core/Log.h"
#include "core/Value.h"
#include "core/ValueList.h"
#include "game/VoskarGame.h"
#include "gameflow/MemCard.h"
#include "gameflow/MissionStats.h"
#include "gameflow/SaveGame.h"
#include "mission/MissionMgrTask.h"
#include "platform/host/ShownText.h"
#include "script/SaveGameVars.h"
#include "script/ScriptEngine.h"
#include "storage/MemoryStore.h"

namespace {

constexpr int32_t kWrongArgumentCount = 702;
constexpr uint8_t kNoSlot = 255;
constexpr uint32_t kNoSaveId = 0xBAADF00Du;
// Free clusters a new save directory needs: the card state asks for 160,
// the information command for more than that.
constexpr uint32_t kRequiredClusters = 160;

// Card-state bits beyond the one always set: a card, this platform's
// memory card, formatted, room for the save data (the save data's own bit
// only ever comes with all of them: state 63).
enum : uint8_t { kStateCard = 2, kStateMemoryCard = 4, kStateFormatted = 8, kStateSpace = 16 };
constexpr uint8_t kNoCard = 1, kWrongCard = 3, kUnformatted = 7, kNoSpace = 15, kHasSpace = 31, kHasSaves = 63;

std::string Variable(const CValueList& args, uint32_t index)
{
    return args.GetCount() > index ? args.GetAt(index).ToString() : std::string("gReturn");
}

bool ValidSlot(uint8_t slot) { return slot >= 1 && slot <= 8; }

// The port argument (1 or 2) as a card port; -1 for a bad one.
int32_t PortOf(const CValueList& args)
{
    const uint8_t port = args.GetAt(0).AsUChar();
    return port == 1 || port == 2 ? port - 1 : -1;
}

bool SizedStore(CMemoryStore& store) { return store.Open() == 0 && store.SetSize(kSaveBodySize) == 0; }

// A save that did not happen is said once, at error level: the slot, its
// file and why, so that the player's progress is not thought kept. The port
// is named as the card's directory and the settings name it (from 0).
void LogSaveFailure(uint8_t slot, const std::string& directory, const std::string& file, int32_t port,
                    const std::string& why)
{
    Log(kLogError, "The game was not saved in slot %u (the file %s/%s on the memory card in port %d): %s.",
        unsigned(slot), host::CShownText(directory).c_str(), file.empty() ? "(none)" : host::CShownText(file).c_str(),
        int(port), why.c_str());
}

const char* StateWord(uint8_t state)
{
    switch (state) {
    case kWrongCard: return "Wrong_Card_Type";
    case kUnformatted: return "Not_Formatted";
    case kNoSpace: return "Insufficient_Memory";
    case kHasSpace: return "Sufficient_Memory";
    case kHasSaves: return "Has_Saves";
    default: return "No_Card_Inserted";
    }
}

}  // namespace

std::string CVoskarGame::SaveDirectory() const { return GetSaveDirectory(GetProductCode(mpConfig)); }

std::string CVoskarGame::SlotFileName(uint8_t slot) const
{
    return GetSaveSlotFileName(GetProductCode(mpConfig), uint32_t(slot) - 1);
}

int32_t CVoskarGame::SetCardResult(const std::string& variable, const CValue& value)
{
    return mpScript ? mpScript->SetGlobalVar(variable, value) : 0;
}

uint8_t CVoskarGame::GetCardState(int32_t port)
{
    CPs2MemCard card;
    if (card.Probe(port, 0, nullptr) != 0) return kNoCard;
    const uint8_t type = card.GetCardType();
    if (type == 0) return kNoCard;
    if (type != 2) return kWrongCard;
    if (card.ChangeDirectory(SaveDirectory(), nullptr) == 0) {
        // Slot 8's file is the last a new card receives.
        CMemoryStore scratch;
        scratch.Open();
        if (card.LoadObject(SlotFileName(8), scratch, CheckSaveBody)) return kHasSaves;
    }
    if (!card.IsFormatted()) return kUnformatted;
    return card.GetFreeClusters() < kRequiredClusters ? kNoSpace : kHasSpace;
}

uint8_t CVoskarGame::FindFreeSaveSlot(int32_t port)
{
    CPs2MemCard card;
    if (card.Probe(port, 0, nullptr) != 0) return kNoSlot;
    CMemoryStore store;
    if (!SizedStore(store)) return kNoSlot;
    for (uint8_t slot = 1; slot <= 8; ++slot)
        if (card.LoadObject(SlotFileName(slot), store, CheckSaveBody) && !IsSaveSlotInUse(store)) return slot;
    return kNoSlot;
}

int32_t CVoskarGame::MCSetWorkingSlot(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() != 1) return kWrongArgumentCount;
    const uint8_t slot = args.GetAt(0).AsUChar();
    mWorkingSlot = ValidSlot(slot) ? slot : kNoSlot;
    return 0;
}

int32_t CVoskarGame::MCGetWorkingSlot(CValueList& args, std::string&, int32_t&)
{
    SetCardResult(Variable(args, 0), CValue(static_cast<unsigned char>(mWorkingSlot)));
    return 0;
}

int32_t CVoskarGame::MCRestoreWorkingSlot(CValueList&, std::string&, int32_t&)
{
    mWorkingSlot = mSaveSlot;
    return 0;
}

int32_t CVoskarGame::MCSaveToSlot(CValueList& args, std::string&, int32_t&)
{
    const std::string file = SlotFileName(mWorkingSlot);
    CPs2MemCard card;
    CMemoryStore store;
    std::string why;
    if (card.Probe(mCardPort, 0, nullptr) != 0) {
        why = card.GetFailure();
    } else if (card.ChangeDirectory(SaveDirectory(), nullptr) != 0) {
        why = "entering " + host::ShownText(SaveDirectory()) + ": " + card.GetFailure();
    } else if (!ValidSlot(mWorkingSlot)) {
        why = "no slot is chosen";
    } else if (!SizedStore(store)) {
        why = "no memory for the save";
    } else if (!card.LoadObject(file, store, CheckSaveBody)) {
        // Only a slot whose file is whole (or repaired from its backup) is
        // saved over.
        why = card.GetFailure();
    } else {
        WriteSaveGame("Game " + std::to_string(mWorkingSlot), store, mpMissionMgr, mpMissionStats);
        store.SeekToStart();
        if (!card.SaveObject(file, store, 0)) why = card.GetFailure();
    }
    const bool saved = why.empty();
    if (saved) {
        store.Close();
        mSaveId = card.ReadFileTag(file);
        mSaveSlot = mWorkingSlot;
        mbNeverSaveGames = 0;
    } else {
        LogSaveFailure(mWorkingSlot, SaveDirectory(), file, mCardPort, why);
    }
    SetCardResult(Variable(args, 0), CValue(saved ? "Save_Success" : "Save_Failure"));
    return 0;
}

int32_t CVoskarGame::MCNameSlot(CValueList& args, std::string&, int32_t&)
{
    const std::string file = SlotFileName(mWorkingSlot);
    CPs2MemCard card;
    CMemoryStore store;
    bool renamed = args.GetCount() >= 1 && card.Probe(mCardPort, 0, nullptr) == 0 && ValidSlot(mWorkingSlot) &&
                   card.ChangeDirectory(SaveDirectory(), nullptr) == 0 && SizedStore(store) &&
                   card.LoadObject(file, store, CheckSaveBody) && RenameSaveGame(store, args.GetAt(0).ToString()) == 0;
    if (renamed) {
        store.SeekToStart();
        renamed = card.SaveObject(file, store, 0) != 0;
    }
    if (renamed) mSaveId = card.ReadFileTag(file);
    SetCardResult(Variable(args, 1), CValue(renamed ? "Rename_Success" : "Rename_Failure"));
    return renamed ? 0 : 1;
}

int32_t CVoskarGame::MCEraseSlot(CValueList& args, std::string&, int32_t&)
{
    CPs2MemCard card;
    CMemoryStore store;
    bool erased = card.Probe(mCardPort, 0, nullptr) == 0 && ValidSlot(mWorkingSlot) &&
                  card.ChangeDirectory(SaveDirectory(), nullptr) == 0 && SizedStore(store) &&
                  WriteEmptySaveGame("", store) == 0;
    if (erased) {
        store.SeekToStart();
        erased = card.SaveObject(SlotFileName(mWorkingSlot), store, 0) != 0;
    }
    if (erased) {
        mSaveId = kNoSaveId;
        if (mWorkingSlot == mSaveSlot) {
            mSaveSlot = kNoSlot;
            mbNeverSaveGames = 1;
        }
    }
    SetCardResult(Variable(args, 0), CValue(erased ? "Erase_Success" : "Erase_Failure"));
    return 0;
}

int32_t CVoskarGame::MCLoadSlot(CValueList& args, std::string&, int32_t&)
{
    CPs2MemCard card;
    CMemoryStore store;
    bool loaded = card.Probe(mCardPort, 0, nullptr) == 0 && ValidSlot(mWorkingSlot);
    if (loaded) mSaveId = kNoSaveId;
    const std::string file = SlotFileName(mWorkingSlot);
    loaded = loaded && card.ChangeDirectory(SaveDirectory(), nullptr) == 0 && SizedStore(store) &&
             card.LoadObject(file, store, CheckSaveBody);
    if (loaded) {
        if (mpMissionMgr) {
            mpMissionMgr->ClearStatusData();
            mpMissionMgr->ClearGoalData();
        }
        // An empty slot still counts as loaded, after the clearing.
        std::string name = GetSaveGameStoreName();
        ReadSaveGame(name, store, mpMissionMgr, mpMissionStats);
        if (mpScript) {
            std::string errorText;
            int32_t errorArgument = 0;
            mpScript->ExecuteLine("config_refresh", errorText, errorArgument, nullptr);
        }
        store.Close();
        mSaveId = card.ReadFileTag(file);
        mbNeverSaveGames = 0;
        mSaveSlot = mWorkingSlot;
    }
    SetCardResult(Variable(args, 0), CValue(loaded ? "Load_Success" : "Load_Failure"));
    return 0;
}

int32_t CVoskarGame::MCTagSaveGameVariable(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() < 1) return kWrongArgumentCount;
    if (CSaveGameVars* variables = FindNamedObject<CSaveGameVars>("SaveGameVars"))
        for (uint32_t i = 0; i < args.GetCount(); ++i) variables->TagVariable(args.GetAt(i).ToString());
    return 0;
}

int32_t CVoskarGame::MCUntagSaveGameVariable(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() < 1) return kWrongArgumentCount;
    if (CSaveGameVars* variables = FindNamedObject<CSaveGameVars>("SaveGameVars"))
        for (uint32_t i = 0; i < args.GetCount(); ++i) variables->UntagVariable(args.GetAt(i).ToString());
    return 0;
}

int32_t CVoskarGame::MCIsMemoryCardPresent(CValueList& args, std::string&, int32_t&)
{
    CPs2MemCard card;
    const bool present = card.Probe(0, 0, nullptr) == 0 || card.Probe(1, 0, nullptr) == 0;
    return SetCardResult(Variable(args, 0), CValue(present));
}

int32_t CVoskarGame::MCGetMemoryCardInfo(CValueList&, std::string&, int32_t&)
{
    const std::string stem = "gReturn";
    CPs2MemCard card;
    const bool probed = card.Probe(0, 0, nullptr) == 0;
    const bool formatted = probed && card.IsFormatted();
    const bool entered = formatted && card.ChangeDirectory(SaveDirectory(), nullptr) == 0;
    if (entered) {
        mCardPort = 0;
        SetCardResult(stem, CValue(true));
        SetCardResult(stem + "port", CValue(static_cast<unsigned char>(0)));
        for (uint8_t slot = 1; slot <= 7; ++slot) {
            CMemoryStore store;
            std::string name;
            if (SizedStore(store) && card.LoadObject(SlotFileName(slot), store, CheckSaveBody))
                GetSaveSlotName(name, store);
            SetCardResult(stem + std::to_string(slot), CValue(name));
        }
        SetCardResult(stem, CValue(true));
        SetCardResult(stem + "formatted", CValue(true));
        SetCardResult(stem + "hassaves", CValue(true));
        return 0;
    }
    for (uint8_t slot = 1; slot <= 7; ++slot) SetCardResult(stem + std::to_string(slot), CValue(""));
    bool usable = false;
    if (probed && formatted) {
        usable = card.Probe(0, 0, nullptr) == 0 && card.GetFreeClusters() >= kRequiredClusters + 1;
    } else if (probed) {
        usable = true;
    }
    SetCardResult(stem, CValue(usable));
    SetCardResult(stem + "formatted", CValue(usable && formatted));
    SetCardResult(stem + "hassaves", CValue(false));
    return 0;
}

int32_t CVoskarGame::MCIsCardFormatted(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() < 1) return kWrongArgumentCount;
    const std::string variable = Variable(args, 1);
    SetCardResult(variable, CValue(false));
    const int32_t port = PortOf(args);
    if (port < 0) return 1;
    CPs2MemCard card;
    if (card.Probe(port, 0, nullptr) == 0 && card.IsFormatted()) SetCardResult(variable, CValue(true));
    return 0;
}

int32_t CVoskarGame::MCCreateSaveGameData(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() < 1) return kWrongArgumentCount;
    const int32_t port = PortOf(args);
    bool created = false;
    CPs2MemCard card;
    // The save's fingerprint stays: a card laid out again holds empty slots,
    // and the running game's save, no longer on it, must not be saved over
    // as if it were.
    if (port < 0) {
    } else if (card.Probe(port, 0, nullptr) != 0) {
        LogDebugString("Unable to init card.");
    } else if (!card.IsFormatted() && card.Format() != 0) {
        LogDebugString("Unable to format card.");
    } else {
        created = CreateSaveGameData(mResourceMgr, GetProductCode(mpConfig), port, mCardPort) == 0;
    }
    SetCardResult(Variable(args, 1), CValue(created));
    return 0;
}

int32_t CVoskarGame::MCUnformatCard(CValueList& args, std::string&, int32_t&)
{
    const int32_t port = args.GetCount() >= 1 ? PortOf(args) : -1;
    CPs2MemCard card;
    const bool done = port >= 0 && card.Probe(port, 0, nullptr) == 0 && card.Unformat() == 0;
    SetCardResult(Variable(args, 1), CValue(done));
    return done ? 0 : 1;
}

int32_t CVoskarGame::MCFormatCard(CValueList& args, std::string&, int32_t&)
{
    const int32_t port = args.GetCount() >= 1 ? PortOf(args) : -1;
    CPs2MemCard card;
    // As for "mccreate", the save's fingerprint stays.
    const bool done = port >= 0 && card.Probe(port, 0, nullptr) == 0 && card.Format() == 0;
    SetCardResult(Variable(args, 1), CValue(done));
    return done ? 0 : 1;
}

int32_t CVoskarGame::MCGetCardState(CValueList& args, std::string&, int32_t&)
{
    const int32_t port = args.GetCount() >= 1 ? PortOf(args) : -1;
    if (port < 0) {
        SetCardResult(Variable(args, 1), CValue("Error"));
        return 1;
    }
    SetCardResult(Variable(args, 1), CValue(StateWord(GetCardState(port))));
    return 0;
}

int32_t CVoskarGame::MCGetDisplayMessage(CValueList& args, std::string&, int32_t&)
{
    const int32_t port = args.GetCount() >= 1 ? PortOf(args) : -1;
    SetCardResult(Variable(args, 1), CValue(port < 0 ? "Error" : StateWord(GetCardState(port))));
    return 0;
}

int32_t CVoskarGame::MCGetCardToSelect(CValueList& args, std::string&, int32_t&)
{
    const uint8_t first = GetCardState(0);
    const uint8_t second = GetCardState(1);
    uint32_t choice = 0;
    if (second & ~first) choice = 2;
    else if (first & kStateCard) choice = 1;
    SetCardResult(Variable(args, 0), CValue(choice));
    return 0;
}

int32_t CVoskarGame::MCCanSelectCard(CValueList& args, std::string&, int32_t&)
{
    const int32_t port = args.GetCount() >= 1 ? PortOf(args) : -1;
    bool selectable = false;
    if (port >= 0) {
        const uint8_t state = GetCardState(port);
        selectable = state == kHasSpace || state == kHasSaves || state == kUnformatted;
    }
    SetCardResult(Variable(args, 1), CValue(selectable));
    return 0;
}

int32_t CVoskarGame::MCGetFreeMemory(CValueList& args, std::string&, int32_t&)
{
    const int32_t port = args.GetCount() >= 1 ? PortOf(args) : -1;
    CPs2MemCard card;
    if (port >= 0 && card.Probe(port, 0, nullptr) == 0 && card.GetCardType() == 2)
        SetCardResult(Variable(args, 1), CValue(card.GetFreeClusters()));
    else
        SetCardResult(Variable(args, 1), CValue("Error"));
    return 0;
}

int32_t CVoskarGame::MCGetFreeMemoryRequired(CValueList& args, std::string&, int32_t&)
{
    SetCardResult(Variable(args, 0), CValue(kRequiredClusters));
    return 0;
}

int32_t CVoskarGame::MCGetCurrentPort(CValueList& args, std::string&, int32_t&)
{
    SetCardResult(Variable(args, 0), CValue(uint32_t(mCardPort) + 1));
    return 0;
}

int32_t CVoskarGame::MCGetActionScreen(CValueList& args, std::string&, int32_t&)
{
    const std::string variable = Variable(args, 1);
    if (args.GetCount() < 1) {
        SetCardResult(variable, CValue("Error"));
        return 0;
    }
    const int32_t port = PortOf(args);
    const char* word = "Are_You_Sure";
    if (port >= 0) {
        mCardPort = uint8_t(port);
        const uint8_t state = GetCardState(port);
        if (state == kHasSaves) word = "Loading_For_Select";
        else if (state == kHasSpace) word = "Create_Confirm";
        else if (state == kUnformatted) word = "Format_And_Create_Confirm";
    }
    SetCardResult(variable, CValue(word));
    return 0;
}

int32_t CVoskarGame::MCActOnMemoryCard(CValueList& args, std::string&, int32_t&)
{
    const std::string variable = Variable(args, 1);
    const int32_t port = args.GetCount() >= 1 ? PortOf(args) : -1;
    const auto answer = [&](const char* word) {
        SetCardResult(variable, CValue(word));
        return 0;
    };
    if (port < 0) return answer("Error");
    uint8_t state = GetCardState(port);
    if (!(state & kStateMemoryCard) || !(state == kUnformatted || (state & kStateSpace))) return answer("Error");
    if (state == kUnformatted) {
        mSaveId = kNoSaveId;
        CPs2MemCard card;
        if (card.Probe(port, 0, nullptr) != 0 || card.Format() != 0) return answer("Try_Format_Again");
    }
    state = GetCardState(port);
    if (state == kUnformatted) return answer("Try_Format_Again");
    if (state != kHasSaves) {
        mSaveId = kNoSaveId;
        CreateSaveGameData(mResourceMgr, GetProductCode(mpConfig), port, mCardPort);
        if (GetCardState(port) != kHasSaves) return answer("Try_Create_Again");
    }
    mCardPort = uint8_t(port);
    return answer("Game_Select_Screen");
}

int32_t CVoskarGame::MCGetSaveGameName(CValueList& args, std::string&, int32_t&)
{
    CPs2MemCard card;
    CMemoryStore store;
    const bool loaded = ValidSlot(mWorkingSlot) && card.Probe(mCardPort, 0, nullptr) == 0 &&
                        card.ChangeDirectory(SaveDirectory(), nullptr) == 0 && SizedStore(store) &&
                        card.LoadObject(SlotFileName(mWorkingSlot), store, CheckSaveBody);
    std::string name = "Error_In_Save_Slot";
    if (loaded && IsSaveSlotInUse(store)) GetSaveSlotName(name, store);
    else if (loaded) name = "Empty_Save_Game_Name";
    SetCardResult(Variable(args, 0), CValue(name));
    return 0;
}

namespace {
// The in-use flag of the working slot's save on the card port.
bool WorkingSlotInUse(CVoskarGame&, int32_t port, uint8_t slot, const std::string& directory, const std::string& file)
{
    CPs2MemCard card;
    CMemoryStore store;
    return card.Probe(port, 0, nullptr) == 0 && ValidSlot(slot) && card.ChangeDirectory(directory, nullptr) == 0 &&
           SizedStore(store) && card.LoadObject(file, store, CheckSaveBody) && IsSaveSlotInUse(store) != 0;
}
}  // namespace

int32_t CVoskarGame::MCCanEraseSlot(CValueList& args, std::string&, int32_t&)
{
    const bool inUse = WorkingSlotInUse(*this, mCardPort, mWorkingSlot, SaveDirectory(), SlotFileName(mWorkingSlot));
    SetCardResult(Variable(args, 0), CValue(inUse));
    return 0;
}

int32_t CVoskarGame::MCCanRenameSlot(CValueList& args, std::string& errorText, int32_t& errorArgument)
{
    return MCCanEraseSlot(args, errorText, errorArgument);
}

int32_t CVoskarGame::MCCanLoadSlot(CValueList& args, std::string& errorText, int32_t& errorArgument)
{
    return MCCanEraseSlot(args, errorText, errorArgument);
}

int32_t CVoskarGame::MCCanSaveSlot(CValueList& args, std::string&, int32_t&)
{
    bool can = false;
    if (mbNeverSaveGames == 0 && mSaveSlot < kNoSlot) {
        CPs2MemCard card;
        CMemoryStore store;
        const std::string file = SlotFileName(mSaveSlot);
        if (card.Probe(mCardPort, 0, nullptr) == 0 && ValidSlot(mSaveSlot) &&
            card.ChangeDirectory(SaveDirectory(), nullptr) == 0 && SizedStore(store) &&
            card.LoadObject(file, store, CheckSaveBody))
            can = mSaveId == kNoSaveId || card.ReadFileTag(file) == mSaveId;
    }
    SetCardResult(Variable(args, 0), CValue(can));
    return 0;
}

int32_t CVoskarGame::MCGetStartingSlot(CValueList& args, std::string&, int32_t&)
{
    uint32_t found = 1;
    CPs2MemCard card;
    if (card.Probe(mCardPort, 0, nullptr) != 0 || card.ChangeDirectory(SaveDirectory(), nullptr) != 0) {
        found = 0;
    } else {
        CMemoryStore store;
        SizedStore(store);
        for (uint8_t slot = 1; slot <= 8; ++slot) {
            if (card.LoadObject(SlotFileName(slot), store, CheckSaveBody) && IsSaveSlotInUse(store)) {
                mWorkingSlot = slot;
                found = slot;
                break;
            }
        }
    }
    SetCardResult(Variable(args, 0), CValue("Slot" + std::to_string(found)));
    return 0;
}

int32_t CVoskarGame::MCGetNextMissionFromSlot(CValueList& args, std::string&, int32_t&)
{
    CPs2MemCard card;
    CMemoryStore store;
    const bool loaded = card.Probe(mCardPort, 0, nullptr) == 0 && ValidSlot(mWorkingSlot) &&
                        card.ChangeDirectory(SaveDirectory(), nullptr) == 0 && SizedStore(store) &&
                        card.LoadObject(SlotFileName(mWorkingSlot), store, CheckSaveBody);
    std::string answer = "Error_In_Save_Slot";
    if (loaded && !IsSaveSlotInUse(store)) {
        answer = "None";
    } else if (loaded) {
        GetSaveSlotMission(answer, store);
        if (answer.empty()) answer = "r01";
    }
    SetCardResult(Variable(args, 0), CValue(answer));
    return 0;
}

int32_t CVoskarGame::MCIsHeartbeatNecessary(CValueList& args, std::string&, int32_t&)
{
    CPs2MemCard card;
    uint8_t changed0 = 0, changed1 = 0;
    const bool failed = card.Probe(0, 0, &changed0) != 0;
    const bool probed1 = card.Probe(1, 0, &changed1) == 0;
    SetCardResult(Variable(args, 0), CValue(failed || changed0 || (probed1 && changed1)));
    return 0;
}

int32_t CVoskarGame::MCIsGSHeartbeatNecessary(CValueList& args, std::string&, int32_t&)
{
    bool necessary = false;
    if (mbNeverSaveGames) {
        necessary = GetCardState(0) == kHasSaves;
        if (necessary) mCardPort = 0;
    } else {
        CPs2MemCard card;
        uint8_t changed = 0;
        necessary = !(card.Probe(mCardPort, 0, &changed) == 0 && !changed);
    }
    SetCardResult(Variable(args, 0), CValue(necessary));
    return 0;
}

int32_t CVoskarGame::MCNeverSaveGames(CValueList& args, std::string&, int32_t&)
{
    mbNeverSaveGames = args.GetCount() >= 1 ? (args.GetAt(0).AsBool() ? 1 : 0) : 1;
    return 0;
}

int32_t CVoskarGame::MCCanGoToLoadScreen(CValueList& args, std::string&, int32_t&)
{
    const bool override = args.GetCount() >= 2 && args.GetAt(1).AsBool();
    const bool can = mCardPort <= 1 && GetCardState(mCardPort) == kHasSaves && (mbNeverSaveGames == 0 || override);
    SetCardResult(Variable(args, 0), CValue(can));
    return 0;
}

int32_t CVoskarGame::MCWillAccessMemoryCardOnStart(CValueList& args, std::string&, int32_t&)
{
    bool access = false;
    if (mbReturnToCodeWheel || mbReturnToOptions) {
        access = false;
    } else if (machMissionToSelect.empty()) {
        access = true;
    } else {
        CValue shouldSave;
        access = !mbNeverSaveGames && mpScript && mpScript->GetGlobalVar("gShouldSave", shouldSave) == 0 &&
                 shouldSave.AsBool();
    }
    SetCardResult(Variable(args, 1), CValue(access));
    return 0;
}

int32_t CVoskarGame::MCGetMemoryCardStartPage(CValueList& args, std::string&, int32_t&)
{
    if (mpMissionMgr) mpMissionMgr->SetReplacementSuspended(false);
    const bool missionScreen = mpMissionMgr && mpMissionMgr->GetReturnToMissionScreen();
    const char* page = nullptr;
    if (mbReturnToCodeWheel) {
        mbReturnToCodeWheel = 0;
        page = "Code_Wheel";
    } else if (mbReturnToOptions) {
        mbReturnToOptions = 0;
        page = "Options";
    } else if (machMissionToSelect.empty()) {
        page = "Game_Select_Screen";
    } else {
        bool shouldSave = false;
        CValue value;
        if (mpScript && mpScript->GetGlobalVar("gShouldSave", value) == 0) {
            shouldSave = value.AsBool();
            mpScript->SetGlobalVar("gShouldSave", CValue(false));
        }
        if (mbNeverSaveGames == 0 && shouldSave && ValidSlot(mSaveSlot)) {
            if (!mbReturnToBonusScreen) page = missionScreen ? "Save_And_Mission_Screen" : "Just_Save";
            else page = missionScreen ? "Save_And_Bonus_Screen" : "Just_Save";
        } else if (mbReturnToBonusScreen) {
            page = "Bonus_Screen";
        } else {
            page = missionScreen ? "Mission_Screen" : "Continue_Game";
        }
    }
    SetCardResult(Variable(args, 1), CValue(page));
    return 0;
}

int32_t CVoskarGame::MCMainMenuLoadMessage(CValueList& args, std::string&, int32_t&)
{
    const uint8_t state = GetCardState(0);
    mCardPort = 0;
    const char* word = "Load_Continue";
    if (state != kHasSaves) {
        mWorkingSlot = kNoSlot;
        if (state & kStateFormatted) word = "Load_NoData";
        else if (state == kUnformatted) word = "Load_Unformatted";
        else word = "Load_NoCard";
    }
    SetCardResult(Variable(args, 0), CValue(word));
    return 0;
}

int32_t CVoskarGame::MCOptionsSaveMessage(CValueList& args, std::string&, int32_t&)
{
    const uint8_t state = GetCardState(0);
    const char* word = "Save_NoCard";
    if (state == kHasSaves) {
        const uint8_t slot = FindFreeSaveSlot(0);
        if (slot != kNoSlot) {
            mCardPort = 0;
            mWorkingSlot = slot;
            word = "Save_InSlot";
        } else {
            word = "Save_Full";
        }
    } else if (state == kHasSpace) {
        mCardPort = 0;
        word = "Save_Create";
    } else if (state == kNoSpace) {
        word = "Save_InsMemory";
    } else if (state == kUnformatted) {
        mCardPort = 0;
        word = "Save_Format";
    }
    SetCardResult(Variable(args, 0), CValue(word));
    return 0;
}

int32_t CVoskarGame::MCSaveFromOptions(CValueList& args, std::string&, int32_t&)
{
    const auto answer = [&](const char* word) {
        SetCardResult(Variable(args, 0), CValue(word));
        return 0;
    };
    if (mCardPort > 1) return answer("Save_InvalidPort");
    CPs2MemCard card;
    if (card.Probe(mCardPort, 0, nullptr) != 0) return answer("Save_PortFailure");
    CMemoryStore store;
    if (!SizedStore(store)) return answer("Save_Failure");
    uint8_t state = GetCardState(mCardPort);
    if (!(state & kStateMemoryCard)) return answer("Save_NoCard");
    if (state == kUnformatted) {
        if (card.Format() != 0) return answer("Save_FormatFailure");
        state = GetCardState(mCardPort);
    }
    if (state == kNoSpace || state == kUnformatted) return answer("Save_InsMemory");
    if (state != kHasSaves) {
        if (CreateSaveGameData(mResourceMgr, GetProductCode(mpConfig), mCardPort, mCardPort) != 0)
            return answer("Save_CreateFailure");
        mWorkingSlot = 1;
        state = GetCardState(mCardPort);
    }
    if (state != kHasSaves) return answer("Save_Failure");
    mWorkingSlot = FindFreeSaveSlot(mCardPort);
    if (mWorkingSlot == kNoSlot) return answer("Save_Failure");
    const std::string file = SlotFileName(mWorkingSlot);
    if (card.ChangeDirectory(SaveDirectory(), nullptr) != 0 || !card.LoadObject(file, store, CheckSaveBody)) {
        LogSaveFailure(mWorkingSlot, SaveDirectory(), file, mCardPort, card.GetFailure());
        return answer("Load_Failure");
    }
    if (IsSaveSlotInUse(store)) return answer("Save_Failure");
    WriteSaveGame("Game " + std::to_string(mWorkingSlot), store, mpMissionMgr, mpMissionStats);
    store.SeekToStart();
    if (!card.SaveObject(file, store, 0)) {
        LogSaveFailure(mWorkingSlot, SaveDirectory(), file, mCardPort, card.GetFailure());
        return answer("Save_Failure");
    }
    mSaveId = card.ReadFileTag(file);
    mSaveSlot = mWorkingSlot;
    return answer("Save_Success");
}

int32_t CVoskarGame::MCRepairOldSaveGame(CValueList&, std::string&, int32_t&)
{
    if (GetCardState(0) != kHasSaves) return 0;
    static constexpr const char* kOldSave = "VOZAZO-12345";
    CPs2MemCard card;
    CMemoryStore store;
    store.Open();
    if (card.Probe(0, 0, nullptr) != 0 || card.ChangeDirectory(SaveDirectory(), nullptr) != 0 ||
        !card.LoadObject(kOldSave, store, CheckSaveBody))
        return 0;
    card.Delete(kOldSave);
    card.Delete(std::string(kOldSave) + kBackupSuffix);
    store.SeekToStart();
    if (card.SaveObject(SlotFileName(1), store, 0)) Log(kLogInfo, "Files repaired.");
    return 0;
}
