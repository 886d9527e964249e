#pragma once
// The engine's scene graphs, panels, draw lists and its hand-over to the
// renderer. The constructor makes the fixed graphs as built-in database
// objects (kept by database clean-ups and rollbacks; the engine deletes
// them). The application publishes the engine as "3DEngine".
// Graphs made through CreateScenegraph belong to the database; they leave
// the engine's lists when they go. Panel 0 starts active over a 640x448
// display.
#include <vector>

#include "engine3d/Abs3DEngine.h"
#include "engine3d/PanelDrawList.h"
#include "engine3d/Viewport.h"

class C3DEngine : public CAbs3DEngine {
public:
    static constexpr uint32_t kClassID = 15001;

    // Fixed graphs: name, draw priority, in the draw list.
    static constexpr const char* kEnvironmentSG = "_EnvironmentSG"; // infinite, 700
    static constexpr const char* kWorldSG = "_WorldSG";             // 400
    static constexpr const char* kDynamicSG = "_DynamicSG";         // 350
    static constexpr const char* kFinalSG = "_FinalSG";             // infinite, 0, drawn last
    static constexpr const char* kBannerSG = "_BannerSG";           // drawn with the panel camera
    static constexpr uint32_t kNumPanels = 3; // the players' two and the full-screen one
    static constexpr uint32_t kDefaultDisplayWidth = 640;
    static constexpr uint32_t kDefaultDisplayHeight = 448;

    C3DEngine();
    ~C3DEngine() override;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CAbs3DEngine::IsKindOf(classID); }

    CScenegraph* CreateScenegraph(CSGNode* root, const std::string& name, uint32_t priority, bool add) override;
    CScenegraph* FindScenegraph(const std::string& name) const override;
    void RemoveScenegraph(CScenegraph* graph) override;
    const std::vector<CScenegraph*>& GetDrawList() const override { return mDrawList; }

    CSGNode* GetWorldRootNode() const override;
    CSGNode* GetDynamicRootNode() const override;
    CSGNode* GetEnvironmentRoot() const override;
    CSGNode* GetFinalRootNode() const override;
    CSGNode* GetBannerRootNode() const override;
    CSGNode* GetPanelOverlayRoot(uint32_t panel) const override;
    CSGNode* GetPanelSceneRoot(uint32_t panel) const override;

    CViewport* GetViewport(uint32_t panel) override;
    void SetViewportCamera(CCameraNode* camera, uint32_t panel) override;
    uint32_t CountActiveViewports() const override;
    bool IsPointInViewport(const CVector3& point) override;
    int32_t SetNumPanels(uint32_t count) override;
    void LayoutPanels(uint32_t width, uint32_t height) override;
    uint32_t GetDisplayWidth() const { return mDisplayWidth; }
    uint32_t GetDisplayHeight() const { return mDisplayHeight; }

    // One frame: nothing without a renderer or while rendering is disabled;
    // otherwise BeginFrame, then for each active player's panel its view,
    // the panel event of phase 0, its draw list to DrawPanel and the event
    // of phase 1; then the full-screen panel's list (no events) when one of
    // its roots has a child; then EndFrame.
    void RenderFrame();
    // The panel's draw list as RenderFrame hands it over (the panel's view
    // is taken as it stands).
    void BuildPanelDrawList(uint32_t panel, CPanelDrawList& list);

    int32_t EnableLight(CLightNode* light, bool on) override;
    void UpdateLight(CLightNode* light) override;
    int32_t AddNode(CSGNode* node) override;
    int32_t RemoveNode(CSGNode* node) override;

    void SetRenderer(CRenderer* renderer) override { mpRenderer = renderer; }
    void ClearRenderer() override { mpRenderer = nullptr; }
    CRenderer* GetRenderer() const override { return mpRenderer; }
    void SetRenderingEnabled(bool on) override { mbRenderingEnabled = on; }
    bool IsRenderingEnabled() const override { return mbRenderingEnabled; }

    void GetVisibleMeshNodes(std::vector<CMeshNode*>& list) const override;

    void SetLODFactor(float factor) override { mLODFactor = factor > 0.0f ? factor : 1.0f; }
    float GetLODFactor() const override { return mLODFactor; }
    void SetEnvironmentOffset(float offset) override { mEnvOffset = offset; }
    float GetEnvironmentOffset() const override { return mEnvOffset; }

    // Every graph the engine knows (fixed ones first, then in creation order).
    const std::vector<CScenegraph*>& GetScenegraphs() const { return mGraphs; }

private:
    enum EFixed { kEnv, kWorld, kDynamic, kFinal, kBanner, kPanel0Overlay, kPanel0Scene, kPanel1Overlay,
                  kPanel1Scene, kPanel2Overlay, kPanel2Scene, kNumFixed };
    static EFixed OverlayOf(uint32_t panel);
    static EFixed SceneOf(uint32_t panel);
    CScenegraph* MakeFixedGraph(const char* name, uint32_t priority, uint8_t type, bool overlay, bool add);
    CScenegraph* MakeGraph(CSGNode* root, const std::string& name, uint32_t priority, bool add, bool builtin);
    void FileInDrawList(CScenegraph* graph);
    CSGNode* FixedRoot(EFixed which) const;

    CViewport mViewports[kNumPanels];
    uint32_t mNumPanels = 1;
    uint32_t mDisplayWidth = kDefaultDisplayWidth;
    uint32_t mDisplayHeight = kDefaultDisplayHeight;
    // The sample mission's panel draws about 50 items at its busiest, a
    // fight of many crafts a few hundred; beyond the room the lists double.
    static constexpr size_t kPanelItemRoom = 256;
    static constexpr size_t kWalkItemRoom = 128;
    CPanelDrawList mPanelList; // reused every frame
    // The walks' lists, kept from frame to frame so that a steady frame
    // allocates nothing for them.
    struct SWalkLists {
        std::vector<SDrawItem> before, opaque, blended, after, overlay;
    };
    SWalkLists mWalkLists;
    std::vector<CScenegraph*> mGraphs;
    std::vector<CScenegraph*> mDrawList;
    CScenegraph* mFixed[kNumFixed] = {};
    CRenderer* mpRenderer = nullptr;
    bool mbRenderingEnabled = true;
    float mLODFactor = 1.0f;
    float mEnvOffset = 0.0f;
};
