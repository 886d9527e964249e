// Page files come from packs on the disc: any bytes must read through the
// page generator without a crash, a leak, undefined behaviour or a hang.
// The set-up: the program's classes and one small widget class of this
// target's own, a database, the engine as "3DEngine" (split in two, so the
// reader scales rectangles) and an empty resource manager as "ResMgr" (page
// geometry is looked for and not found). Each input is read as a page for
// the lower panel, shown, updated and hidden; then the database is emptied
// and nothing of the page may be left: no object beyond the engine's own,
// no widget alive and nothing on the panels.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Factory.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "engine3d/3DEngine.h"
#include "engine3d/WorldNode.h"
#include "god/AbsGameObjectDB.h"
#include "god/GameObjectClass.h"
#include "god/GameObjectDB.h"
#include "hud/Page.h"
#include "hud/PageGenerator.h"
#include "hud/ScreenWidget.h"
#include "storage/MemoryStore.h"
#include "storage/ResourceManager.h"

namespace pagefilefuzz {

namespace {

int g_liveWidgets = 0;

// A widget that places and sizes its node and asks for updates.
class CFuzzWidget : public CScreenWidget {
public:
    static constexpr uint32_t kClassID = 99170;
    CFuzzWidget()
    {
        ++g_liveWidgets;
        SetNode(new CWorldNode);
    }
    ~CFuzzWidget() override { --g_liveWidgets; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CScreenWidget::IsKindOf(classID); }
    bool NeedsUpdate() override { return true; }
    void Update(float realMs, float) override { mTime += realMs; }
    int32_t SetPosition(float x, float y) override
    {
        static_cast<CWorldNode*>(GetNode())->SetLocalPosition(x, y, GetDepth());
        return 0;
    }
    int32_t SetSize(float height, float width) override { return height < 0 || width < 0 ? 2 : 0; }

private:
    float mTime = 0;
};

struct SWorld {
    C3DEngine* engine = nullptr;
    CResourceManager* resources = nullptr;
    size_t builtIn = 0;

    SWorld()
    {
        SetLogEcho(0);
        static CStdGameObjectClass<CFuzzWidget, CFuzzWidget::kClassID, CScreenWidget> widgetClass("CFuzzWidget",
                                                                                                 "CScreenWidget");
        static CGameObjectClassLink widgetLink(CScreenWidget::kClassID, CFuzzWidget::kClassID);
        static CFactoryCategoryTag widgetTag(widgetClass, "GOBClass");
        EnlistProgramClasses();
        RegisterStaticClasses();
        CAbsGameObjectDB::SetGOD(new CGameObjectDB);
        engine = new C3DEngine;
        engine->SetNumPanels(2);
        GetClassManager()->RegisterObject("3DEngine", engine);
        resources = new CResourceManager(0);
        GetClassManager()->RegisterObject("ResMgr", resources);
        std::vector<CGameObject*> objects;
        CAbsGameObjectDB::GetGOD()->GetAllObjects(objects);
        builtIn = objects.size();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SWorld* world = new SWorld();
    if (size > (1u << 16)) return 0;

    CMemoryStore item;
    item.Open();
    item.Write(data, static_cast<uint32_t>(size));
    item.SeekToStart();
    CPageGenerator generator;
    CPageCreateArgs args(nullptr, 1);
    CResource* resource = nullptr;
    if (generator.LoadResource(world->resources, resource, "fuzz\\input.page", item, &args, nullptr, 0) == 0) {
        CPage* page = static_cast<CPageRes*>(resource)->GetPage();
        if (!page) __builtin_trap(); // a read that succeeds always holds a page
        page->ShowOnPanel(1);
        page->UpdateWidgets(16.0f, 16.0f);
        page->HideFromPanel(1);
        page->ShowOnPanel(2);
        generator.DestroyResource(world->resources, resource);
    }

    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    database->DestroyVolatileObjects(true); // pages named "_..." too
    std::vector<CGameObject*> objects;
    database->GetAllObjects(objects);
    if (objects.size() != world->builtIn || g_liveWidgets != 0) __builtin_trap();
    for (uint32_t panel = 0; panel <= CAbs3DEngine::kFullScreenPanel; ++panel)
        if (world->engine->GetPanelOverlayRoot(panel)->GetNumChildren() != 0) __builtin_trap();
    return 0;
}

}  // namespace pagefilefuzz
