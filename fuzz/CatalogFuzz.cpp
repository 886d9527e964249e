// Catalog files come from packs on the disc: any bytes must read as a
// catalog through its generator and the catalog manager without a crash, a
// leak, undefined behaviour or a hang. The set-up: the program's classes, a
// database with one actor, the null sound managers (the 2D one behind the
// positioned-sound adapter as "3DSoundMgr", "StreamMgr"), "Random", and per
// input a pack under a temporary host root holding the input as
// "fuzz.catalog" beside a fixed catalog, a resource manager over it and a
// catalog manager. The input is read alone; each item it made is looked up,
// activated (plain, positioned, attached), its text read, the listing
// logged, the ends of its sounds and of the stream heard, the game paused
// and resumed, and the catalog unloaded. Then it is read again after the
// fixed catalog, both played, and rolled back by a bookmark. Nothing may
// stay loaded or listed afterwards.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/Random.h"
#include "core/StorageMedium.h"
#include "core/TaskManager.h"
#include "god/Actor.h"
#include "god/GameObjectDB.h"
#include "media/catalog/CatalogManager.h"
#include "media/sound/Adapted3DSoundManager.h"
#include "media/sound/NullSoundManagers.h"
#include "packtool/PackWriter.h"
#include "platform/host/HostFileIo.h"
#include "storage/ResourceManager.h"

namespace catalogfuzz {

namespace {

const char* const kFixedCatalog =
    "\"ItemID\",\"Text\",\"SoundResID\",\"IsPauseable\",\"Priority\",\"LoopCount\",\"Volume\","
    "\"VolumeCategory\",\"Balance\",\"IsStreamed\",\"IsQueueable\",\"PlayTimeout\"\n"
    "fixed_cue,,beep,0,10,1,100,2,0,0,0,0\n"
    "fixed_line,\"A line, queued\",beep,1,20,1,100,1,-50,0,1,0.5,0.9,1.1\n"
    "fixed_stream,Streamed,line,0,30,1,100,1,0,1,1,0\n";

struct SWorld {
    std::filesystem::path root;
    CRandom random{11};
    CNull2DSoundManager null2D;
    CAdapted3DSoundManager sound;
    CNullStreamManager streams;
    CActor* actor = nullptr;

    SWorld()
    {
        SetLogEcho(0);
        EnlistProgramClasses();
        RegisterStaticClasses();
        SetStorageMedium(kMediumHost);
        root = std::filesystem::temp_directory_path() / ("zov-catalog-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(root);
        SetHostRoot(root);
        auto* database = new CGameObjectDB;
        CAbsGameObjectDB::SetGOD(database);
        actor = new CActor;
        actor->SetName("speaker");
        if (database->AddObject(actor, nullptr) != 0) std::abort();
        sound.SetSoundManager(&null2D);
        if (sound.Initialize(0) != 0) std::abort();
        CClassManager* classes = GetClassManager();
        classes->RegisterObject("Random", &random);
        classes->RegisterObject("3DSoundMgr", static_cast<CTask*>(&sound));
        classes->RegisterObject("StreamMgr", &streams);
    }
    ~SWorld() { std::filesystem::remove_all(root); }
};

// Every way the catalog's items are asked for, then the ends of what they
// started and a pause of the game around them.
void PlayItems(CCatalogManager& catalogs, const CCatalog& catalog, CActor* actor)
{
    const float source[3] = {1.0f, 2.0f, 3.0f};
    const float listener[3] = {0.0f, 0.0f, 0.0f};
    const float axes[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    std::vector<int32_t> started;
    std::vector<std::string> ids;
    // A copy: activations never change the list, but nothing here relies on it.
    for (const CCatalogItem* item : std::vector<CCatalogItem*>(catalog.GetItems())) ids.push_back(item->mItemID);
    for (const std::string& id : ids) {
        int32_t playId = 0;
        catalogs.FindItem(id);
        catalogs.ActivateItemByID(id, playId, actor, "a talking head whose name is longer than its field");
        started.push_back(playId);
        catalogs.PlaySoundItem(id, playId, source, listener, actor, 10.0f, 0.75f);
        started.push_back(playId);
        catalogs.PlaySoundItemEx(id, playId, source, listener, axes, nullptr, 10.0f, 0.75f);
        started.push_back(playId);
        catalogs.AttachSoundItem(id, actor, playId, 500.0f);
        started.push_back(playId);
        std::string text;
        catalogs.GetItemText(id, text);
    }
    catalogs.ActivateRandomItemFrom(ids, started.emplace_back(), nullptr, "");
    catalogs.PrintCatalogItems(catalog);

    CPauseEvent pause;
    pause.paused = 1;
    catalogs.HandleEvent(pause, nullptr);
    for (int32_t playId : started) {
        CSoundEvent end;
        end.mlPlayID = playId;
        end.mucKind = 2;
        catalogs.HandleEvent(end, nullptr);
    }
    CStreamEvent streamEnd;
    streamEnd.mlChannel = 1;
    streamEnd.mucKind = 2;
    catalogs.HandleEvent(streamEnd, nullptr);
    pause.paused = 0;
    catalogs.HandleEvent(pause, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SWorld* world = new SWorld();
    if (size > (1u << 16)) return 0;

    std::vector<PackWriterItem> items(2);
    items[0].name = "fuzz.catalog";
    items[0].data.assign(data, data + size);
    items[1].name = "fixed.catalog";
    items[1].data.assign(kFixedCatalog, kFixedCatalog + std::char_traits<char>::length(kFixedCatalog));
    std::string error;
    if (!WritePackFile(world->root / "fuzz.pak", items, PackWriterOptions(), &error)) std::abort();

    CClassManager* classes = GetClassManager();
    auto* resources = new CResourceManager(0);
    classes->RegisterObject("ResMgr", resources);
    if (resources->LoadGenerator(CCatalogGenerator::kClassID, nullptr) != 0) std::abort();
    std::string name;
    if (resources->LoadPackage("fuzz.pak", name, 0) != 0) std::abort();
    auto* catalogs = new CCatalogManager;
    classes->RegisterObject("CatalogMgr", catalogs);

    // Alone, then unloaded by name.
    if (catalogs->AddCatalog("fuzz.catalog") == 0) {
        const CCatalog* catalog = catalogs->FindCatalog("fuzz.catalog");
        if (!catalog) std::abort();  // a catalog that loads is listed
        PlayItems(*catalogs, *catalog, world->actor);
        if (catalogs->RemoveCatalog("fuzz.catalog") != 0) std::abort();
    }
    if (!catalogs->GetCatalogs().empty()) std::abort();

    // Beside the fixed catalog, whose IDs it may repeat or clash with; then
    // rolled back to before both.
    uint32_t mark = 0;
    catalogs->SetBookmark("before", mark);
    if (catalogs->AddCatalog("fixed.catalog") != 0) std::abort();
    catalogs->AddCatalog("fuzz.catalog");
    for (const CCatalog* catalog : std::vector<CCatalog*>(catalogs->GetCatalogs()))
        PlayItems(*catalogs, *catalog, world->actor);
    catalogs->RevertToBookmark("before");
    if (!catalogs->GetCatalogs().empty()) std::abort();
    catalogs->StopAllItems();

    classes->UnregisterObject("CatalogMgr");
    delete catalogs;
    for (const char* item : {"fuzz.catalog", "fixed.catalog"})
        if (resources->IsResourceLoaded(item)) std::abort();
    classes->UnregisterObject("ResMgr");
    delete resources;
    return 0;
}

}  // namespace catalogfuzz
