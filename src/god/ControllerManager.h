#pragma once
// The controller manager activates bindable controllers for actors and
// deactivates them again: it sets a controller's controlled actor and role
// bindings, hooks it to the input manager, counts the activation and
// announces every activation and deactivation with a CCtrlActivateEvent
// (a deactivation always comes first, also when a controller is activated
// again). It deactivates controllers by itself when they, or the actors they
// are bound to, leave the database. It owns neither controllers nor actors;
// the application registers it as "CtrlMgr".
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/EventSinkNodes.h"
#include "core/EventSource.h"
#include "core/KeptList.h"
#include "core/ZOVObject.h"
#include "god/AbsGameObjectDB.h"
#include "god/GameObjectClass.h"

class CActor;
class CBindableController;
class CController;
class CInputManager;

// A controller has just been activated (kind 0) or is being deactivated (1).
struct CCtrlActivateEvent {
    enum : uint8_t { kActivated = 0, kDeactivating = 1 };
    CController* pController = nullptr;
    uint8_t ucKind = 0;
};
using CCtrlActivateSink = CEventSink<CCtrlActivateEvent>;
using CCtrlActivateSource = CEventSource<CEventSink<CCtrlActivateEvent>, CCtrlActivateEvent>;

class CControllerManager : public CZOVObject, public CCtrlActivateSource, public CGOBLifecycleSink {
public:
    static constexpr uint32_t kClassID = 16006;
    static constexpr size_t kActorBindingBuckets = 1500;
    // Room for the bindings of one controller (a view's: its focus and link).
    static constexpr size_t kBoundScratchReserve = 8;

    explicit CControllerManager(CInputManager* inputManager);
    // Leaves the database's lifecycle events when still attached.
    ~CControllerManager() override;
    CControllerManager(const CControllerManager&) = delete;
    CControllerManager& operator=(const CControllerManager&) = delete;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override;

    // Subscribes to the lifecycle events of bindable controllers (class
    // 16014 and its descendants); the database's answer.
    int32_t Attach();
    void Detach();

    // Deactivates the controller, then binds it to the actor (may be null)
    // and, walking both lists in step, each role to the actor of that name.
    // 0, or the refusing code (1 for a missing or non-actor name, or a null
    // controller); a failed activation leaves the controller deactivated.
    int32_t ActivateController(CBindableController* controller, CActor* actor,
                               const std::vector<std::string>* roleNames,
                               const std::vector<std::string>* actorNames);
    // 1 when the name is no bindable controller of the database.
    int32_t ActivateControllerByName(const std::string& controllerName, CActor* actor);
    int32_t ActivateControllerByNameWithTargets(const std::string& controllerName, CActor* actor,
                                                const std::vector<std::string>* roleNames,
                                                const std::vector<std::string>* actorNames);
    // Runs the deactivation sequence; 0.
    int32_t DeactivateController(CBindableController* controller);
    // 1 when the name is no bindable controller of the database, else 0.
    int32_t DeactivateControllerByName(const std::string& controllerName);
    // Every known controller, in ascending Net ID order, active or not; 0.
    int32_t DeactivateAll();

    // Controllers entering and leaving the database (through the
    // redirector), and actors being destroyed (any other source). Always 1.
    int32_t HandleGOBLifecycleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source);
    bool HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source) override
    {
        return HandleGOBLifecycleEvent(event, source) != 0;
    }

    // Inspection.
    bool IsAttached() const { return mpDatabase != nullptr; }
    const std::map<uint32_t, CBindableController*>& GetControllers() const { return mControllers; }
    // The number of binding entries under the actor.
    size_t CountBindings(const CActor* actor) const;
    // Every registered controller that is not bound gets room for this
    // many role bindings (the views' controllers take two: focus and link),
    // so that binding them in play takes nothing from the heap.
    static constexpr size_t kPreparedRoles = 2;
    void PrepareBindings();
    CInputManager* GetInputManager() const { return mpInputManager; }

private:
    void Deactivate(CBindableController* controller);
    void RemoveBindingEntries(CBindableController* controller);
    void RemoveOneEntry(CActor* actor, CBindableController* controller);
    void FailActivation(CBindableController* controller);
    CBindableController* FindBindable(const std::string& name) const;

    CAbsGameObjectDB* mpDatabase = nullptr;
    CInputManager* mpInputManager;
    std::map<uint32_t, CBindableController*> mControllers;
    // The entries' nodes come from the thread's kept list: a view's
    // controller bound and unbound in play gives back what it takes.
    std::unordered_multimap<const CActor*, CBindableController*, std::hash<const CActor*>,
                            std::equal_to<const CActor*>,
                            TEventSinkNodeAllocator<std::pair<const CActor* const, CBindableController*>>>
        mActorBindings;
    // The actors a controller being deactivated is bound to, kept between
    // deactivations.
    CKeptList<CActor*> mBoundScratch;
    CGOBLifecycleEventRedirector<CAbsGameObjectDB> mRedirector;
};
