// The catalog manager's console commands: loading and unloading catalogs,
// the baseline, activating items (with a talking head, at random, from an
// actor), attaching an item's sound to an actor, and the listings. Each
// handler answers 702 for a wrong number of arguments, else 0 or the result
// of the manager's operation it calls.
#include <string>
#include <vector>

#include "core/CommandNumber.h"
#include "core/CommandSource.h"
#include "core/Log.h"
#include "core/ValueList.h"
#include "god/AbsGameObjectDB.h"
#include "god/Actor.h"
#include "media/catalog/Catalog.h"
#include "media/catalog/CatalogManager.h"
#include "platform/host/ShownText.h"
#include "storage/FileProblem.h"

namespace {

constexpr const char* kBaselineBookmark = "_Baseline";
// The hearing distance of an attached item when the line gives none.
constexpr float kDefaultAttachDistance = 500.0f;

const std::string kNoTalkingHead;

CCatalogManager& Manager(void* owner) { return *static_cast<CCatalogManager*>(owner); }

std::string Text(const CValueList& args, uint32_t index) { return args.GetAt(index).ToString(); }

// The actor of that name in the game-object database; logs the error and
// answers false when there is none (or the object is no actor).
bool FindActor(const std::string& name, CActor*& actor)
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    actor = database ? dynamic_cast<CActor*>(database->FindObjectByName(name)) : nullptr;
    if (actor) return true;
    Log(kLogError, "Could not find Actor \"%s\".", host::CShownText(name).c_str());
    return false;
}

// The arguments from index on, as item IDs.
std::vector<std::string> ItemIDs(const CValueList& args, uint32_t first)
{
    std::vector<std::string> ids;
    for (uint32_t i = first; i < args.GetCount(); ++i) ids.push_back(Text(args, i));
    return ids;
}

int32_t LoadCatalog(void* owner, CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    const std::string name = Text(args, 0);
    if (Manager(owner).AddCatalog(name) == 0) Log(kLogInfo, "Catalog successfully loaded.");
    else Log(kLogWarning, "Catalog \"%s\" could not be loaded: %s.", host::CShownText(name).c_str(),
        host::CShownText(DescribeResourceProblem(name, CCatalog::kResTypeID)).c_str());
    return 0;
}

int32_t UnloadCatalog(void* owner, CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    if (Manager(owner).RemoveCatalog(Text(args, 0)) == 0) Log(kLogInfo, "Catalog successfully unloaded.");
    else Log(kLogWarning, "Catalog could not be unloaded.");
    return 0;
}

int32_t SetBaseline(void* owner, CValueList&, std::string&, int32_t&)
{
    CCatalogManager& manager = Manager(owner);
    uint32_t mark = 0;
    if (manager.SetBookmark(kBaselineBookmark, mark) == 0) {
        manager.SetBaselineMark(mark);
        Log(kLogInfo, "Catalog baseline successfully set.");
    } else {
        manager.SetBaselineMark(0);
    }
    return 0;
}

int32_t RollbackToBaseline(void* owner, CValueList&, std::string&, int32_t&)
{
    // Without a baseline there is nothing to revert to and nothing goes.
    Manager(owner).RevertToBookmark(kBaselineBookmark);
    Log(kLogInfo, "All non-baseline catalogs successfully unloaded.");
    return 0;
}

int32_t ActivateTalkingHeadItem(void* owner, CValueList& args, std::string&, int32_t&)
{
    const uint32_t count = args.GetCount();
    if (count != 2 && count != 3) return kCommandWrongArgumentCount;
    CActor* actor = nullptr;
    if (count == 3 && !FindActor(Text(args, 2), actor)) return 0;
    int32_t playId = 0;
    return Manager(owner).ActivateItemByID(Text(args, 0), playId, actor, Text(args, 1));
}

int32_t ActivateRandomTalkingHeadItem(void* owner, CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() < 1) return kCommandWrongArgumentCount;
    int32_t playId = 0;
    return Manager(owner).ActivateRandomItemFrom(ItemIDs(args, 1), playId, nullptr, Text(args, 0));
}

int32_t ActivateRandomTalkingHeadItemFrom(void* owner, CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() < 3) return kCommandWrongArgumentCount;
    CActor* actor = nullptr;
    if (!FindActor(Text(args, 1), actor)) return 0;
    int32_t playId = 0;
    return Manager(owner).ActivateRandomItemFrom(ItemIDs(args, 2), playId, actor, Text(args, 0));
}

int32_t ActivateItem(void* owner, CValueList& args, std::string&, int32_t&)
{
    const uint32_t count = args.GetCount();
    if (count != 1 && count != 2) return kCommandWrongArgumentCount;
    // The texts are read where they stand: items are spoken in play (the
    // wing's acknowledgements), and the ID is looked up before anything runs.
    CActor* actor = nullptr;
    if (count == 2 && !FindActor(args.GetAt(1).TextInPlace(), actor)) return 0;
    int32_t playId = 0;
    return Manager(owner).ActivateItemByID(args.GetAt(0).TextInPlace(), playId, actor, kNoTalkingHead);
}

int32_t ActivateRandomItem(void* owner, CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() < 1) return kCommandWrongArgumentCount;
    int32_t playId = 0;
    return Manager(owner).ActivateRandomItemFrom(ItemIDs(args, 0), playId, nullptr, "");
}

int32_t ActivateRandomItemFrom(void* owner, CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() < 2) return kCommandWrongArgumentCount;
    CActor* actor = nullptr;
    if (!FindActor(Text(args, 0), actor)) return 0;
    int32_t playId = 0;
    return Manager(owner).ActivateRandomItemFrom(ItemIDs(args, 1), playId, actor, "");
}

int32_t AttachItem(void* owner, CValueList& args, std::string&, int32_t& errorArgument)
{
    const uint32_t count = args.GetCount();
    if (count != 2 && count != 3) return kCommandWrongArgumentCount;
    float distance = kDefaultAttachDistance;
    if (count == 3 &&
        !ReadCommandNumber(args, 2, "AttachItem", "distance", ECommandNumber::kNotNegative, distance, errorArgument))
        return kCommandSyntaxError;
    CActor* actor = nullptr;
    if (!FindActor(Text(args, 1), actor)) return 0;
    int32_t playId = 0;
    return Manager(owner).AttachSoundItem(Text(args, 0), actor, playId, distance);
}

int32_t StopItem(void*, CValueList&, std::string&, int32_t&)
{
    Log(kLogError, "StopItem command not currently implemented.");
    return 0;
}

void LogEmptyLine() { LogString("", kLogInfo); }

int32_t ShowCatalogs(void* owner, CValueList&, std::string&, int32_t&)
{
    const std::vector<CCatalog*>& catalogs = Manager(owner).GetCatalogs();
    Log(kLogInfo, "Currently loaded catalogs - ");
    if (catalogs.empty()) {
        Log(kLogInfo, "     None");
        return 0;
    }
    for (const CCatalog* catalog : catalogs) {
        Log(kLogInfo, "     Catalog \"%s\"", host::CShownText(catalog->GetNameText()).c_str());
        Log(kLogInfo, "           # Items: %d", static_cast<int>(catalog->GetItems().size()));
        Log(kLogInfo, "           Bookmark ID: %d", static_cast<int>(catalog->GetBookmarkID()));
    }
    LogEmptyLine();
    return 0;
}

int32_t ShowItems(void* owner, CValueList& args, std::string&, int32_t&)
{
    const uint32_t count = args.GetCount();
    if (count > 1) return kCommandWrongArgumentCount;
    CCatalogManager& manager = Manager(owner);
    if (count == 0) {
        Log(kLogInfo, "All loaded items - ");
        if (manager.GetCatalogs().empty()) {
            Log(kLogInfo, "     None");
            return 0;
        }
        for (const CCatalog* catalog : manager.GetCatalogs()) {
            LogEmptyLine();
            manager.PrintCatalogItems(*catalog);
        }
    } else {
        const std::string name = Text(args, 0);
        const CCatalog* catalog = manager.FindCatalog(name);
        if (!catalog) {
            Log(kLogWarning, "Could not find loaded catalog \"%s\"", host::CShownText(name).c_str());
            return 0;
        }
        Log(kLogInfo, "Loaded items for catalog \"%s\" - ", host::CShownText(name).c_str());
        manager.PrintCatalogItems(*catalog);
    }
    LogEmptyLine();
    return 0;
}

// Registered in this order; withdrawn by the plain names.
const SCommandTableEntry kCommands[] = {
    {"LoadCatalog", "Cat+", &LoadCatalog},
    {"UnloadCatalog", "Cat-", &UnloadCatalog},
    {"SetBaseline", "", &SetBaseline},
    {"RollbackToBaseline", "", &RollbackToBaseline},
    {"ActivateTalkingHeadItem", "DoTalkingHeadItem", &ActivateTalkingHeadItem},
    {"ActivateRandomTalkingHeadItem", "DoRandTalkingHeadItem", &ActivateRandomTalkingHeadItem},
    {"ActivateRandomTalkingHeadItemFrom", "DoRandTalkingHeadItemFrom", &ActivateRandomTalkingHeadItemFrom},
    {"ActivateItem", "DoItem", &ActivateItem},
    {"ActivateRandomItem", "DoRand", &ActivateRandomItem},
    {"ActivateRandomItemFrom", "DoRandFrom", &ActivateRandomItemFrom},
    {"AttachItem", "", &AttachItem},
    {"StopItem", "", &StopItem},
    {"ShowCatalogs", "", &ShowCatalogs},
    {"ShowItems", "", &ShowItems},
    {nullptr, nullptr, nullptr},
};

}  // namespace

int32_t CCatalogManager::RegisterCommands(CCommandSource* source)
{
    return source ? source->RegisterCommandTable(kCommands, this) : 0;
}

int32_t CCatalogManager::UnregisterCommands(CCommandSource* source)
{
    // By the plain names, and only the commands this manager owns: another
    // owner's command of a name stays.
    return source ? source->UnregisterCommandTable(kCommands, this) : 0;
}
