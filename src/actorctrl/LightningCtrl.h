#pragma once
// Keeps a pool of lightning bolts so that the lightning power's bursts
// create each bolt once: hands out an idle bolt (or a new one) on request,
// advances the bolts in use each frame, prepares them for every viewport
// drawn, hides and keeps a bolt whose life has run out, and passes the
// flash events of every bolt in use on through one source of its own (the
// HUD's lightning widget listens there). The bolts are the database's; the
// controller destroys them only through it, by Net ID. GetInstance answers
// the controller made last while it lives.
#include <cstdint>
#include <set>
#include <vector>

#include "core/NodePool.h"
#include "engine3d/PanelDrawEvent.h"
#include "god/AbsGameObjectDB.h"
#include "god/Controller.h"
#include "weapons/Lightning.h"

class CLightningCtrl : public CController,
                       public CGOBLifecycleSink,
                       public CPanelDrawSink,
                       public CLightningSource,
                       public CLightningSink {
public:
    static constexpr uint32_t kClassID = 16155;

    CLightningCtrl();
    ~CLightningCtrl() override;

    // The bolts' sets take their nodes from a pool made with the
    // controller, so that a bolt taken from the pool and let go in play
    // takes nothing from the heap.
    using CBoltSet = std::set<CLightning*, std::less<CLightning*>, TNodePoolAllocator<CLightning*>>;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CController::IsKindOf(classID); }
    uint32_t GetCaps() override { return kCapsFrameUpdate; }
    // The game object's clean-up, then every bolt destroyed.
    void Cleanup() override;

    static CLightningCtrl* GetInstance() { return msInstance; }

    // An idle bolt shown again and in use, or a new one named by its Net
    // ID; none when the database refuses it.
    CLightning* AcquireLightning();
    // Destroys every bolt the controller knows through the database.
    void DestroyAllLightning();
    // Makes idle bolts until the pool holds count (at most kMaxPreparedBolts),
    // each with its mesh built at the resolution: a mission's load makes
    // the bolts a power's strike takes before play.
    void PrepareBolts(size_t count, int16_t resolution);
    static constexpr size_t kMaxPreparedBolts = 48;

    // Steps every bolt in use; the ones whose life is over are hidden and
    // kept idle. 0.
    int32_t Update(float realMs, float gameMs) override;
    // Bolts join when added and leave when destroyed. True.
    bool HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source) override;
    // Before a viewport is drawn: every bolt in use faces its camera. True.
    bool HandleEvent(CPanelDrawEvent& event, CPanelDrawSource* source) override;
    // A bolt's flash, sent on unchanged through the controller's source. True.
    bool HandleEvent(CLightningEvent& event, CLightningSource* source) override;

    CLightningSource& GetLightningSource() { return *this; }
    const CBoltSet& GetActive() const { return mActive; }
    const CBoltSet& GetPool() const { return mPool; }

private:
    void Join(CLightning* bolt);
    // A new bolt named by its Net ID, in use; none when the database
    // refuses it.
    CLightning* MakeBolt();

    static constexpr size_t kBoltNodeSize = 64;
    static constexpr uint32_t kBoltNodes = 128;
    CNodePool mBoltNodes{kBoltNodeSize, kBoltNodes};
    CBoltSet mActive{std::less<CLightning*>(), TNodePoolAllocator<CLightning*>(&mBoltNodes)};
    CBoltSet mPool{std::less<CLightning*>(), TNodePoolAllocator<CLightning*>(&mBoltNodes)};
    bool mbDestroyingAll = false;
    // Kept between frames so a frame allocates nothing.
    std::vector<CLightning*> mFinished;
    std::vector<uint32_t> mDoomed;

    static inline CLightningCtrl* msInstance = nullptr;
};
