#include "god/ControllerManager.h"

#include <algorithm>

#include "core/ClassManager.h"
#include "core/Utilities.h"
#include "god/Actor.h"
#include "god/BindableController.h"
#include "god/GameObject.h"
#include "input/InputManager.h"

CControllerManager::CControllerManager(CInputManager* inputManager) : mpInputManager(inputManager)
{
    mActorBindings.reserve(kActorBindingBuckets);
    mBoundScratch.Reserve(kBoundScratchReserve);
}

CControllerManager::~CControllerManager()
{
    if (mpDatabase) Detach();
}

bool CControllerManager::IsKindOf(uint32_t classID) const
{
    return classID == kClassID || CZOVObject::IsKindOf(classID);
}

int32_t CControllerManager::Attach()
{
    CAbsGameObjectDB* database = FindNamedObject<CAbsGameObjectDB>("GOD");
    if (!database) return 1;
    const int32_t result = database->AddLifecycleSink(CBindableController::kClassID, &mRedirector);
    if (result == 0) {
        mRedirector.SetTarget(this);
        mRedirector.SetDatabase(database);
        mpDatabase = database;
    }
    return result;
}

void CControllerManager::Detach()
{
    if (!mpDatabase) return;
    // A database that is no longer the installed one has gone with its sinks.
    if (mpDatabase != CAbsGameObjectDB::GetGOD() || mpDatabase->RemoveLifecycleSink(&mRedirector) == 0) {
        mRedirector.SetTarget(nullptr);
        mRedirector.SetDatabase(nullptr);
        mpDatabase = nullptr;
    }
}

// --- Bindings ---

void CControllerManager::RemoveOneEntry(CActor* actor, CBindableController* controller)
{
    auto [first, last] = mActorBindings.equal_range(actor);
    for (auto it = first; it != last; ++it) {
        if (it->second == controller) {
            mActorBindings.erase(it);
            return;
        }
    }
}

void CControllerManager::RemoveBindingEntries(CBindableController* controller)
{
    if (CActor* actor = controller->GetActor()) RemoveOneEntry(actor, controller);
    // Lent while in use, so that a removal it sets off has a list of its
    // own.
    CKeptList<CActor*>::CLoan loan(mBoundScratch);
    std::vector<CActor*>& bound = loan.List();
    controller->GetBindings(bound);
    for (CActor* actor : bound) RemoveOneEntry(actor, controller);
}

void CControllerManager::PrepareBindings()
{
    for (const auto& [id, controller] : mControllers) controller->PrepareBindings(kPreparedRoles);
}

size_t CControllerManager::CountBindings(const CActor* actor) const { return mActorBindings.count(actor); }

void CControllerManager::Deactivate(CBindableController* controller)
{
    CCtrlActivateEvent event;
    event.pController = controller;
    event.ucKind = CCtrlActivateEvent::kDeactivating;
    SendEvent(event);
    if (mpInputManager) mpInputManager->RemoveInputSink(controller);
    RemoveBindingEntries(controller);
    controller->LowerActivation();
    controller->Cleanup();
}

void CControllerManager::FailActivation(CBindableController* controller)
{
    RemoveBindingEntries(controller);
    controller->Cleanup();
}

// --- Activation ---

int32_t CControllerManager::ActivateController(CBindableController* controller, CActor* actor,
                                               const std::vector<std::string>* roleNames,
                                               const std::vector<std::string>* actorNames)
{
    if (!controller) return 1;
    // Sinks always see a deactivation before an activation.
    Deactivate(controller);

    int32_t result = controller->SetActor(actor);
    if (result != 0) {
        FailActivation(controller);
        return result;
    }
    if (actor) mActorBindings.emplace(actor, controller);

    if (roleNames && actorNames) {
        CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
        const size_t count = std::min(roleNames->size(), actorNames->size());
        for (size_t i = 0; i < count; ++i) {
            CGameObject* object = database ? database->FindObjectByName((*actorNames)[i]) : nullptr;
            CActor* target = object && object->IsKindOf(CActor::kClassID) ? dynamic_cast<CActor*>(object) : nullptr;
            if (!target) {
                FailActivation(controller);
                return 1;
            }
            result = controller->Bind((*roleNames)[i], target);
            if (result != 0) {
                FailActivation(controller);
                return result;
            }
            mActorBindings.emplace(target, controller);
        }
    }

    if (mpInputManager) mpInputManager->AddInputSink(controller);
    controller->RaiseActivation();

    CCtrlActivateEvent event;
    event.pController = controller;
    event.ucKind = CCtrlActivateEvent::kActivated;
    SendEvent(event);
    return 0;
}

CBindableController* CControllerManager::FindBindable(const std::string& name) const
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (!database) return nullptr;
    CGameObject* object = database->FindObjectByName(NormalizedKey(name));
    if (!object || !object->IsKindOf(CBindableController::kClassID)) return nullptr;
    return dynamic_cast<CBindableController*>(object);
}

int32_t CControllerManager::ActivateControllerByName(const std::string& controllerName, CActor* actor)
{
    return ActivateControllerByNameWithTargets(controllerName, actor, nullptr, nullptr);
}

int32_t CControllerManager::ActivateControllerByNameWithTargets(const std::string& controllerName, CActor* actor,
                                                                const std::vector<std::string>* roleNames,
                                                                const std::vector<std::string>* actorNames)
{
    CBindableController* controller = FindBindable(controllerName);
    if (!controller) return 1;
    return ActivateController(controller, actor, roleNames, actorNames);
}

int32_t CControllerManager::DeactivateController(CBindableController* controller)
{
    if (controller) Deactivate(controller);
    return 0;
}

int32_t CControllerManager::DeactivateControllerByName(const std::string& controllerName)
{
    CBindableController* controller = FindBindable(controllerName);
    if (!controller) return 1;
    Deactivate(controller);
    return 0;
}

int32_t CControllerManager::DeactivateAll()
{
    std::vector<CBindableController*> controllers;
    controllers.reserve(mControllers.size());
    for (const auto& [netID, controller] : mControllers) controllers.push_back(controller);
    for (CBindableController* controller : controllers) Deactivate(controller);
    return 0;
}

// --- Lifecycle ---

int32_t CControllerManager::HandleGOBLifecycleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source)
{
    if (!event.pObject) return 1;
    if (source == static_cast<CGOBLifecycleSource*>(&mRedirector)) {
        auto* controller = dynamic_cast<CBindableController*>(event.pObject);
        if (!controller) return 1;
        if (event.ucKind == CGOBLifecycleEvent::kAdded) {
            mControllers[NetIDSerial(controller->GetNetID())] = controller;
        } else if (event.ucKind == CGOBLifecycleEvent::kDestroyed) {
            Deactivate(controller);
            const auto found = mControllers.find(NetIDSerial(controller->GetNetID()));
            if (found != mControllers.end() && found->second == controller) mControllers.erase(found);
        }
        return 1;
    }

    if (event.ucKind != CGOBLifecycleEvent::kDestroyed) return 1;
    const auto* actor = dynamic_cast<const CActor*>(event.pObject);
    if (!actor) return 1;
    std::vector<CBindableController*> bound;
    auto [first, last] = mActorBindings.equal_range(actor);
    for (auto it = first; it != last; ++it) bound.push_back(it->second);
    for (CBindableController* controller : bound) Deactivate(controller);
    return 1;
}
