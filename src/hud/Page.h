#pragma once
// A page shows a set of screen widgets together on one panel of the 3D
// engine, scales them to it and updates them every frame while the page
// manager shows it. Its own node is a world node that carries the panel
// scale and the page's geometry ("geo" or "geometry"); the widgets' nodes
// hang directly under the panel's roots. A page is hidden (hide count 1)
// from construction until first put on a panel. Pages and widgets are game
// objects owned by the database or their parent; the widget set only points
// at them, and the page drops a widget from it when the widget is destroyed.
#include <cstdint>
#include <string>
#include <vector>

#include "engine3d/SGGameObject.h"
#include "god/GameObjectClass.h"

class CAbsGameObjectDB;
class CScreenWidget;

class CPage : public CSGGameObject, public CGOBLifecycleSink {
public:
    static constexpr uint32_t kClassID = 16038;
    // Page geometry is modelled in inches along z; a page's depth is in
    // panel units.
    static constexpr float kGeometryDepthScale = 0.0254f;

    // Ordered by address, kept sorted in a vector: the walk every frame
    // stays in one block of memory.
    using WidgetSet = std::vector<CScreenWidget*>;

    CPage();
    ~CPage() override;
    CPage(const CPage&) = delete;
    CPage& operator=(const CPage&) = delete;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CSGGameObject::IsKindOf(classID); }

    // Makes the widget a child of the page (through the database when the
    // page is in it), keeps a widget that was hidden itself hidden, adds it
    // to the set, applies its properties and shows it when the page is
    // shown. 0, or the database's refusal (the widget is then not added).
    int32_t AddWidget(CScreenWidget* widget);
    // Room for that many widgets more than the page holds now, so that
    // widgets added in play (trackers) take no memory for their places, nor
    // the walks' copy of the set for theirs.
    void ReserveWidgets(size_t more)
    {
        mWidgets.reserve(mWidgets.size() + more);
        if (mWidgetCopy.capacity() < mWidgets.capacity()) mWidgetCopy.reserve(mWidgets.capacity());
    }
    // Un-hides the page, attaches and scales its node, shows its widgets,
    // then OnShow. Nothing when shown already, or when the engine has no
    // overlay root for the panel (the page stays hidden, not shown). 0.
    int32_t ShowOnPanel(int32_t panel);
    // Hides the page, detaches its node and hides its widgets, then OnHide.
    // Nothing when not shown. 0.
    int32_t HideFromPanel(int32_t panel);

    // --- The page's operations ---
    // Updates, in set order, the widgets that ask for it.
    virtual void UpdateWidgets(float realMs, float gameMs);
    // Called once the page file has been read: loads the page geometry.
    virtual void LoadGeometry();
    virtual void OnShow() {}
    virtual void OnHide() {}
    // A widget was destroyed (whether or not it was this page's).
    virtual void OnWidgetRemoved(CScreenWidget*) {}
    // Called by the page manager after it showed the page.
    virtual void OnActivate(int32_t) {}
    // Destroyed widgets leave the set. Always true.
    virtual bool HandleGOBLifecycleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source);
    bool HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source) override
    {
        return HandleGOBLifecycleEvent(event, source);
    }

    // Scales the local z of every world node of the subtree, each once.
    static void ScaleGeometryDepth(CSGNode* node);

    // A page's node never follows its parent object's node: it hangs on a
    // panel while shown. Always allows the move.
    int32_t OnSetParent(CGameObject* newParent) override;

    // --- State ---
    int32_t GetPageID() const { return mPageID; }
    void SetPageID(int32_t pageID) { mPageID = pageID; }
    bool IsShown() const { return mShown != 0; }
    int32_t GetPanel() const { return mPanel; }
    const std::string& GetTag() const { return mTag; }
    // Stored lower-cased.
    void SetTag(const std::string& tag);
    const WidgetSet& GetWidgets() const { return mWidgets; }
    // The scene nodes that showing the page would hang on a panel's overlay
    // root (the page's own and its screen-space widgets') and on its scene
    // root (the other widgets'), counted as if none were shown.
    void CountShowNodes(uint32_t& overlay, uint32_t& scene) const;

private:
    bool Contains(const CScreenWidget* widget) const;
    // A copy of the set for a walk that a widget may change, in storage
    // kept as large as the set's (no allocation when a page is shown).
    WidgetSet TakeWidgetCopy();
    void GiveWidgetCopy(WidgetSet&& copy);

    int32_t mPageID = 0;
    uint8_t mShown = 0;
    std::string mTag;
    WidgetSet mWidgets;
    WidgetSet mWidgetCopy;
    int32_t mPanel = 0;
    // Counts changes of the set, so a walk notices a change made under it.
    uint32_t mSetGeneration = 0;
    CAbsGameObjectDB* mpDatabase = nullptr;
};
