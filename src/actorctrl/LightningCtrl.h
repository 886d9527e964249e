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
    const std::set<CLightning*>& GetActive() const { return mActive; }
    const std::set<CLightning*>& GetPool() const { return mPool; }

private:
    void Join(CLightning* bolt);

    std::set<CLightning*> mActive;
    std::set<CLightning*> mPool;
    bool mbDestroyingAll = false;
    // Kept between frames so a frame allocates nothing.
    std::vector<CLightning*> mFinished;
    std::vector<uint32_t> mDoomed;

    static inline CLightningCtrl* msInstance = nullptr;
};
