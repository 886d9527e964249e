#include "hud/PageManager.h"

#include <algorithm>

#include "core/ClassManager.h"
#include "core/CommandSource.h"
#include "core/Log.h"
#include "core/ValueList.h"
#include "engine3d/Abs3DEngine.h"
#include "engine3d/SGNode.h"
#include "god/AbsGameObjectDB.h"
#include "god/SimpleGameObject.h"
#include "hud/FontManager.h"
#include "hud/Page.h"
#include "hud/PageGenerator.h"
#include "hud/QuadWidget.h"
#include "platform/host/ShownText.h"
#include "storage/ResourceManager.h"

CPageManager::CPageManager() {
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (database && database->AddLifecycleSink(CPage::kClassID, this) == 0) mpDatabase = database;
}

CPageManager::~CPageManager() {
    if (mpDatabase && mpDatabase == CAbsGameObjectDB::GetGOD()) mpDatabase->RemoveLifecycleSink(this);
}

int32_t CPageManager::LoadPage(const std::string& pageName, int32_t& pageID, CGameObject* parent, int32_t panel) {
    CResourceManager* manager = FindNamedObject<CResourceManager>("ResMgr");
    if (!manager) return 1;
    CPageCreateArgs args(parent, panel);
    CResource* resource = nullptr;
    const int32_t result = manager->GetResource(pageName, resource, &args, nullptr);
    if (result != 0) return result;
    auto* pageRes = dynamic_cast<CPageRes*>(resource);
    CPage* page = pageRes ? pageRes->GetPage() : nullptr;
    manager->ReleaseResource(resource);
    if (!page) return 1;
    ++mLastPageID;
    mLoaded[mLastPageID] = page;
    page->SetPageID(mLastPageID);
    pageID = mLastPageID;
    return 0;
}

CPage* CPageManager::FindPage(int32_t pageID) const {
    const auto found = mLoaded.find(pageID);
    return found == mLoaded.end() ? nullptr : found->second;
}

int32_t CPageManager::ShowPage(int32_t pageID, int32_t argument, int32_t panel) {
    CPage* page = FindPage(pageID);
    if (!page) return 1;
    if (page->IsShown()) return 0;
    mShown[pageID] = page;
    page->ShowOnPanel(panel);
    page->OnActivate(argument);
    return 0;
}

void CPageManager::ReserveShowRoom() {
    CAbs3DEngine* engine = FindNamedObject<CAbs3DEngine>("3DEngine");
    if (!engine) return;
    uint32_t overlay = 0;
    uint32_t scene = 0;
    for (const auto& [id, page] : mLoaded) {
        if (page->IsShown()) continue;
        uint32_t pageOverlay = 0;
        uint32_t pageScene = 0;
        page->CountShowNodes(pageOverlay, pageScene);
        overlay += pageOverlay;
        scene += pageScene;
    }
    // The text fields shown with a page hang their text items on the
    // overlay root too, each from the font manager's spare records.
    if (auto* fonts = FindNamedObject<CFontManager>("FontMgr")) overlay += uint32_t(fonts->GetNumSpareRecords());
    for (uint32_t panel = 0; panel <= CAbs3DEngine::kFullScreenPanel; ++panel) {
        if (CSGNode* root = engine->GetPanelOverlayRoot(panel); root && overlay != 0)
            root->ReserveChildren(root->GetNumChildren() + overlay);
        if (CSGNode* root = engine->GetPanelSceneRoot(panel); root && scene != 0)
            root->ReserveChildren(root->GetNumChildren() + scene);
    }
}

int32_t CPageManager::HidePage(int32_t pageID, int32_t panel) {
    const auto found = mShown.find(pageID);
    if (found == mShown.end()) return 1;
    CPage* page = found->second;
    if (!page->IsShown()) return 0;
    mShown.erase(found);
    page->HideFromPanel(panel);
    return 0;
}

CGameObject* CPageManager::AddFlashQuad(int32_t pageID, uint32_t colour) {
    CPage* page = FindPage(pageID);
    if (!page) return nullptr;
    auto* quad = static_cast<CQuadWidget*>(mFlashQuads.Take());
    if (!quad) {
        quad = CreateObjectAs<CQuadWidget>(CQuadWidget::kClassID);
        if (!quad) return nullptr;
        quad->BuildQuad();
    }
    quad->SetColor(colour);
    quad->SetName(std::to_string(quad->GetNetID()));
    if (page->AddWidget(quad) == 0) return quad;
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (database && database->FindObjectByNetID(quad->GetNetID()) == quad)
        database->DestroyObjectByNetID(quad->GetNetID());
    else
        GetClassManager()->DestroyObject(quad);
    return nullptr;
}

void CPageManager::PrepareFlashQuads(size_t count) {
    // A quad is named by its network ID and takes its page's full name in
    // front of that as it is added: its name gets the room for the longest
    // now, so that a flash in play names it without taking memory.
    constexpr size_t kLongestNumber = 10;
    size_t longestPage = 0;
    for (const auto& [pageID, page] : mLoaded)
        if (page) longestPage = std::max(longestPage, page->GetFullName().size());
    const size_t nameRoom = longestPage + 1 + kLongestNumber;
    mFlashQuads.Fill(count, [nameRoom]() -> CGameObject* {
        auto* quad = CreateObjectAs<CQuadWidget>(CQuadWidget::kClassID);
        if (quad) {
            quad->BuildQuad();
            quad->ReserveName(nameRoom);
        }
        return quad;
    });
}

void CPageManager::ReleaseFlashQuads() { mFlashQuads.Empty(); }

void CPageManager::Cleanup() {
    mFlashQuads.Empty();
    CController::Cleanup();
}

void CPageManager::SetFlashColour(CGameObject* quad, uint32_t colour) {
    if (auto* widget = dynamic_cast<CQuadWidget*>(quad)) widget->SetColor(colour);
}

int32_t CPageManager::Update(float realMs, float gameMs) {
    if (mShown.empty() || !IsActive()) return 0;
    // Found again by ID after each page: an update may destroy pages.
    for (auto it = mShown.begin(); it != mShown.end();) {
        const int32_t pageID = it->first;
        it->second->UpdateWidgets(realMs, gameMs);
        it = mShown.upper_bound(pageID);
    }
    return 0;
}

bool CPageManager::HandleGOBLifecycleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource*) {
    if (event.ucKind != CGOBLifecycleEvent::kDestroyed || !event.pObject) return true;
    if (!event.pObject->IsKindOf(CPage::kClassID)) return true;
    // A page loaded twice is in the table under each ID; its own ID is the
    // last one.
    for (auto it = mLoaded.begin(); it != mLoaded.end();) {
        if (it->second != event.pObject) {
            ++it;
            continue;
        }
        mShown.erase(it->first);
        it = mLoaded.erase(it);
    }
    return true;
}

int32_t CPageManager::LoadPageCommand(void* owner, CValueList& arguments, std::string&, int32_t& errorArgument) {
    auto* self = static_cast<CPageManager*>(owner);
    if (arguments.GetCount() < 2) return kCommandWrongArgumentCount;
    const std::string pageName = arguments.GetAt(0).ToString();
    const std::string parentName = arguments.GetAt(1).ToString();
    const bool visible = arguments.GetCount() < 3 || arguments.GetAt(2).AsBool();
    const uint32_t panelNumber = arguments.GetCount() < 4 ? 1u : arguments.GetAt(3).AsULong();
    const auto panel = static_cast<int32_t>(panelNumber - 1);
    // A page loaded onto no panel would be shown nowhere while the line
    // said it was loaded.
    CAbs3DEngine* engine = FindNamedObject<CAbs3DEngine>("3DEngine");
    if (!engine || panel < 0 || !engine->GetPanelOverlayRoot(static_cast<uint32_t>(panel))) {
        const std::string panelText = arguments.GetCount() < 4 ? "1" : arguments.GetAt(3).ToString();
        if (engine)
            Log(kLogError, "Page \"%s\" not loaded: panel #%s is no panel of the 3D engine.",
                host::CShownText(pageName).c_str(), host::CShownText(panelText).c_str());
        else
            Log(kLogError, "Page \"%s\" not loaded: there is no 3D engine to show it on panel #%s.",
                host::CShownText(pageName).c_str(), host::CShownText(panelText).c_str());
        if (arguments.GetCount() >= 4) errorArgument = 4;
        return kCommandSyntaxError;
    }

    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (!database) return 1;
    CGameObject* parent = database->FindObjectByName(parentName);
    if (!parent) {
        CClassManager* manager = GetClassManager();
        CZOVObject* object = manager ? manager->CreateObject(CSimpleGameObject::kClassID, nullptr) : nullptr;
        if (!object || !object->IsKindOf(CSimpleGameObject::kClassID)) {
            if (object) manager->DestroyObject(object);
            Log(kLogError, "Could not create new parent object.");
            return 100;
        }
        parent = static_cast<CGameObject*>(object);
        parent->SetName(parentName);
        if (database->AddObject(parent, nullptr) != 0) {
            Log(kLogError, "Could not add parent object to GOD with name \"%s\".",
                host::CShownText(parentName).c_str());
            manager->DestroyObject(parent);
            return 1;
        }
    }
    int32_t pageID = 0;
    if (self->LoadPage(pageName, pageID, parent, panel) != 0) {
        Log(kLogError, "Could not load page \"%s\".", host::CShownText(pageName).c_str());
        database->DestroyObjectByNetID(parent->GetNetID());
        return 1;
    }
    CPage* page = self->FindPage(pageID);
    if (page && !page->IsShown()) {
        self->mShown[pageID] = page;
        page->ShowOnPanel(panel);
    }
    if (!visible) parent->SetHidden(true);
    Log(kLogInfo, "Page \"%s\" successfully loaded on panel #%d.", host::CShownText(pageName).c_str(),
        static_cast<int>(panelNumber));
    return 0;
}

int32_t CPageManager::RegisterCommands(CCommandSource* source) {
    source->RegisterCommand("LoadPage", "page+", this, &LoadPageCommand);
    return 0;
}

int32_t CPageManager::UnregisterCommands(CCommandSource* source) {
    source->RemoveOwnedCommands("LoadPage", this);
    return 0;
}
