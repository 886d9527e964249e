#pragma once
// The page manager ("PageMgr", built in as "_pagemgr") loads pages from
// page files, numbers them, shows and hides them on the engine's panels and
// updates the shown ones every frame, in page-ID order, as a controller of
// the user-interface task. Page IDs count up from 1 and are never reused.
// It owns no page: its tables point at pages the database or their parents
// own, and a destroyed page leaves both through the database's lifecycle
// events. Pages shown or hidden directly (CPage::ShowOnPanel) do not enter
// or leave its shown table. It offers the console command "LoadPage"
// ("page+"). It makes the explosion flashes' quads on HUD pages.
#include <cstdint>
#include <map>
#include <string>

#include "actorctrl/ScreenFlashHost.h"
#include "core/EventSinkNodes.h"
#include "core/ImplementsCommands.h"
#include "god/Controller.h"
#include "god/GameObjectClass.h"
#include "god/ObjectStock.h"

class CAbsGameObjectDB;
class CPage;
class CValueList;

class CPageManager : public CController,
                     public CImplementsCommands,
                     public CGOBLifecycleSink,
                     public CScreenFlashHost {
public:
    static constexpr uint32_t kClassID = 16036;
    static constexpr uint32_t kUpdatePriority = 500;

    CPageManager();
    ~CPageManager() override;
    CPageManager(const CPageManager&) = delete;
    CPageManager& operator=(const CPageManager&) = delete;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CController::IsKindOf(classID); }

    // Loads the page resource of that name through "ResMgr", placed under
    // the parent (or at top level) and scaled for the panel. 0 with the new
    // ID in pageID, the resource manager's result, or 1 for a resource that
    // holds no page (pageID untouched on failure). The page is not shown.
    int32_t LoadPage(const std::string& pageName, int32_t& pageID, CGameObject* parent, int32_t panel);
    // The loaded page of that ID, or null.
    CPage* FindPage(int32_t pageID) const;
    // 1 for an ID not loaded; 0 without a change for a shown page; else
    // shows it on the panel, then its OnActivate(argument). 0.
    int32_t ShowPage(int32_t pageID, int32_t argument, int32_t panel);
    // 1 for an ID not in the shown table; 0 without a change for a page not
    // shown; else hides it from the panel. 0.
    int32_t HidePage(int32_t pageID, int32_t panel);

    // --- Screen flashes ---
    CGameObject* AddFlashQuad(int32_t pageID, uint32_t colour) override;
    void SetFlashColour(CGameObject* quad, uint32_t colour) override;
    void PrepareFlashQuads(size_t count) override;
    void ReleaseFlashQuads() override;
    size_t GetSpareFlashQuads() const { return mFlashQuads.GetCount(); }
    // The spare flash quads go with the manager's state.
    void Cleanup() override;
    // Gives each panel's overlay and scene roots room for the nodes of
    // every loaded page that is not shown and for the font manager's spare
    // text items, so that showing pages in play (the HUD page as the player
    // takes the controls, its text fields' items) grows no list.
    void ReserveShowRoom();

    // --- Controller ---
    // Updates the shown pages' widgets in page-ID order while active. 0.
    int32_t Update(float realMs, float gameMs) override;
    uint32_t GetUpdatePriority() override { return kUpdatePriority; }
    uint32_t GetCaps() override { return kCapsFrameUpdate; }

    // --- Commands ---
    // "LoadPage" (alias "page+"): page name, parent name[, visible[, panel
    // counted from 1]].
    static int32_t LoadPageCommand(void* owner, CValueList& arguments, std::string& errorText, int32_t& errorArgument);
    int32_t RegisterCommands(CCommandSource* source) override;
    int32_t UnregisterCommands(CCommandSource* source) override;
    // The usage line of its commands.
    static std::string GetCommandUsage() { return "\"LoadPage\""; }

    // Destroyed pages leave both tables. True.
    bool HandleGOBLifecycleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source);
    bool HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source) override
    {
        return HandleGOBLifecycleEvent(event, source);
    }

    // --- Inspection ---
    const std::map<int32_t, CPage*>& GetLoadedPages() const { return mLoaded; }
    // The shown pages' nodes come from the thread's kept list, so a page
    // shown and hidden in play (the HUD page with its view) takes nothing
    // from the heap.
    using ShownPages = std::map<int32_t, CPage*, std::less<int32_t>, TEventSinkNodeAllocator<std::pair<const int32_t, CPage*>>>;
    const ShownPages& GetShownPages() const { return mShown; }
    int32_t GetLastPageID() const { return mLastPageID; }

private:
    int32_t mLastPageID = 0;
    std::map<int32_t, CPage*> mLoaded;
    ShownPages mShown;
    CAbsGameObjectDB* mpDatabase = nullptr;
    // Flash quads made and built ahead, without a page, id or name yet.
    CObjectStock mFlashQuads;
};
