#pragma once
// CParticleCtrl drives every particle system of the game: the database tells
// it of each system added and destroyed (its lifecycle sink is registered
// for CParticleSystem's class), it updates each once a frame with the game
// milliseconds and destroys, after the whole pass, those that answered
// false; before each panel is drawn it lets every system prepare for that
// panel's camera. The game creates one, names it "_ParticleCtrl" and the
// controller task updates it every frame.
#include <cstdint>
#include <list>
#include <vector>

#include "engine3d/PanelDrawEvent.h"
#include "god/Controller.h"
#include "god/GameObjectClass.h"

class CParticleSystem;

class CParticleCtrl : public CController, public CGOBLifecycleSink, public CPanelDrawSink {
public:
    static constexpr uint32_t kClassID = 16046;
    static constexpr uint32_t kUpdatePriority = 500;

    CParticleCtrl() = default;
    ~CParticleCtrl() override = default;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CController::IsKindOf(classID); }
    uint32_t GetUpdatePriority() override { return kUpdatePriority; }
    uint32_t GetCaps() override { return kCapsFrameUpdate; }

    // Updates every system in the order they were added, then destroys the
    // finished ones in that order. 0.
    int32_t Update(float realMs, float gameMs) override;

    // Added: the system joins the list; destroyed: it leaves both lists.
    // The class of the object is not tested. True.
    bool HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source) override;
    // Before a panel is drawn, every system's PrepareView. True.
    bool HandleEvent(CPanelDrawEvent& event, CPanelDrawSource* source) override;

    // Room for `count` systems to join without taking from the heap: list
    // places made now, kept when systems leave, and the finished list's
    // room for all of them.
    void ReserveSystems(size_t count);
    size_t GetSpareCount() const { return mlstSpare.size(); }

    const std::list<CParticleSystem*>& GetSystems() const { return mlstSystems; }
    const std::vector<CParticleSystem*>& GetFinished() const { return mlstFinished; }

private:
    std::list<CParticleSystem*> mlstSystems;
    // Places of the list not in use, spliced in and out of it.
    std::list<CParticleSystem*> mlstSpare;
    // Kept from frame to frame: a system that ends costs no allocation.
    std::vector<CParticleSystem*> mlstFinished;
};
