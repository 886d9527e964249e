#include "input/InputManager.h"

#include <algorithm>
#include <limits>

#include "core/ClassManager.h"
#include "core/Configuration.h"
#include "core/Log.h"
#include "core/Utilities.h"
#include "core/ValueList.h"
#include "input/InputController.h"
#include "input/Joystick.h"
#include "input/Keyboard.h"
#include "input/Mouse.h"
#include "input/VoiceDevice.h"
#include "platform/host/ShownText.h"

namespace {

constexpr const char* kDefaultKeyName = "InputDevices";

struct SDeviceCounts {
    bool exclusiveMouse = true;
    uint32_t keyboards = 1;
    uint32_t joysticks = 1;
    uint32_t mice = 1;
    uint32_t voiceDevices = 0;
};

// A value from the read-only tree, then the read/write tree over it; a
// missing value leaves the default.
template <class T, class Convert>
void ReadSetting(CConfiguration& config, const std::string& key, const char* name, T& setting, Convert convert)
{
    for (uint8_t source : {kConfigReadOnly, kConfigReadWrite}) {
        CValue value;
        if (config.GetValue(key, name, value, source) == 0 && !value.IsEmpty()) setting = convert(value);
    }
}

// The device of class T made from a class name or ID text; null when the
// class is unknown or makes something else. A failed initialisation
// destroys the object.
template <class T>
T* CreateDevice(const std::string& classText, uint32_t index, void* windowHandle)
{
    CClassManager* classManager = GetClassManager();
    if (!classManager || classText.empty()) return nullptr;
    CZOVObject* object = classManager->CreateObjectByNameOrID(classText, nullptr);
    if (!object) return nullptr;
    T* device = dynamic_cast<T*>(object);
    if (!device) {
        classManager->DestroyObject(object);
        return nullptr;
    }
    if (device->Init(index, windowHandle) != 0) {
        classManager->DestroyObject(object);
        return nullptr;
    }
    return device;
}

}  // namespace

CInputManager::CInputManager(void* windowHandle) : mpWindowHandle(windowHandle) {}

template <class TCall>
inline bool CInputManager::Offer(const ControllerSet& set, const std::vector<CInputController*>& list,
                                 SNumberIndex& byNumber, uint32_t index, TCall call)
{
    // A handler may make controllers join or leave, or change numbers: the
    // walk then goes on over the members as they were when it began (the
    // caller holds a walk guard, so a list replaced meanwhile stays alive,
    // see Relist) and skips those that left meanwhile. Until then only the
    // members of the index's number are visited. Nothing is copied, so
    // delivering an event takes nothing from the heap.
    const uint64_t changesAtStart = CInputController::GetIndexChanges();
    if (byNumber.changes != changesAtStart) Reindex(list, byNumber, changesAtStart);
    const SByNumber* entry;
    const SByNumber* end;
    if (index < kQuickNumbers) {
        entry = byNumber.start[index];
        end = byNumber.start[index + 1];
    } else {
        entry = byNumber.start[kQuickNumbers];
        end = byNumber.entries.data() + byNumber.entries.size();
        while (entry != end && entry->number < index) ++entry;
        const SByNumber* last = entry;
        while (last != end && last->number == index) ++last;
        end = last;
    }
    if (entry == end) return true;
    CInputController* const* members = list.data();
    const size_t count = list.size();
    for (;;) {
        // The index may be made again during the call: nothing of it is
        // read after a change.
        const uint32_t place = entry->place;
        if (!call(entry->controller)) return false;
        if (CInputController::GetIndexChanges() != changesAtStart)
            return OfferFrom(set, members, place + 1, count, index, call);
        if (++entry == end) return true;
    }
}

template <class TCall>
bool CInputManager::OfferFrom(const ControllerSet& set, CInputController* const* members, size_t place, size_t count,
                              uint32_t index, TCall call)
{
    for (size_t i = place; i < count; ++i) {
        CInputController* controller = members[i];
        if (!set.count(controller)) continue;
        if (controller->GetControllerNum() != index) continue;
        if (!call(controller)) return false;
    }
    return true;
}

void CInputManager::Reindex(const std::vector<CInputController*>& list, SNumberIndex& byNumber, uint64_t changes)
{
    // An insertion sort keeps the set's order among equal numbers and
    // takes nothing from the heap once the entries have grown.
    std::vector<SByNumber>& entries = byNumber.entries;
    entries.clear();
    for (size_t place = 0; place < list.size(); ++place) {
        const SByNumber entry{list[place]->GetControllerNum(), static_cast<uint32_t>(place), list[place]};
        entries.push_back(entry);
        for (size_t i = entries.size() - 1; i > 0 && entries[i - 1].number > entry.number; --i)
            std::swap(entries[i - 1], entries[i]);
    }
    const SByNumber* first = entries.data();
    const SByNumber* const end = first + entries.size();
    for (uint32_t number = 0; number <= kQuickNumbers; ++number) {
        while (first != end && first->number < number) ++first;
        byNumber.start[number] = first;
    }
    byNumber.changes = changes;
}

CInputManager::~CInputManager() { DestroyDevices(); }

bool CInputManager::IsKindOf(uint32_t classID) const { return classID == kClassID || CZOVObject::IsKindOf(classID); }

// --- Devices ---

int32_t CInputManager::CreateDevices(const std::string& keyName)
{
    auto* config = FindNamedObject<CConfiguration>("Config");
    if (!config) {
        Log(kLogWarning, "Input Manager could not retrieve configuration object.");
        return 0;
    }
    const std::string key = keyName.empty() ? std::string(kDefaultKeyName) : keyName;

    SDeviceCounts counts;
    ReadSetting(*config, key, "ExclusiveMouse", counts.exclusiveMouse, [](const CValue& v) { return v.AsBool(); });
    ReadSetting(*config, key, "NumKeyboards", counts.keyboards, [](const CValue& v) { return v.AsULong(); });
    ReadSetting(*config, key, "NumJoysticks", counts.joysticks, [](const CValue& v) { return v.AsULong(); });
    ReadSetting(*config, key, "NumMouses", counts.mice, [](const CValue& v) { return v.AsULong(); });
    ReadSetting(*config, key, "NumVoiceDevices", counts.voiceDevices, [](const CValue& v) { return v.AsULong(); });

    CValue platformValue;
    if (config->GetPlatformValue(key, platformValue) != 0 || platformValue.IsEmpty()) {
        Log(kLogWarning, "Input Manager could not retrieve configuration key \"%s\".", host::CShownText(key).c_str());
        return 0;
    }
    CValueList fields;
    fields.Split(platformValue.AsString(), ',', 1, 0);
    if (fields.GetCount() < 3) {
        Log(kLogWarning, "Input Manager encountered an invalid configuration syntax.");
        return 0;
    }

    const uint32_t first = fields.GetCount() >= 4 ? 1 : 0;
    if (first == 1 && !fields.GetAt(0).AsString().empty()) {
        std::string library = NormalizedKey(fields.GetAt(0).AsString(), 1);
        MakeLibraryFileName(library);
        CClassManager* classManager = GetClassManager();
        mClassLibrary = classManager ? classManager->LoadClassLibrary(library) : 0;
        if (mClassLibrary == 0) {
            Log(kLogWarning, "Input Manager could not load class library \"%s\".", host::CShownText(library).c_str());
        }
    }
    const std::string keyboardClass = fields.GetAt(first).AsString();
    const std::string mouseClass = fields.GetAt(first + 1).AsString();
    const std::string joystickClass = fields.GetAt(first + 2).AsString();
    const std::string voiceClass = fields.GetCount() >= 5 ? fields.GetAt(4).AsString() : std::string();

    bool madeKeyboard = false;
    bool madeMouse = false;
    bool madeJoystick = false;
    for (uint32_t i = 0; i < counts.keyboards; ++i) {
        CKeyboard* keyboard = CreateDevice<CKeyboard>(keyboardClass, i, mpWindowHandle);
        if (!keyboard) continue;
        keyboard->KeyboardSource().AddSink(this);
        keyboard->SetDirectSink(this);
        mKeyboards.push_back(keyboard);
        madeKeyboard = true;
    }
    for (uint32_t i = 0; i < counts.mice; ++i) {
        CMouse* mouse = CreateDevice<CMouse>(mouseClass, i, mpWindowHandle);
        if (!mouse) continue;
        mouse->mExclusive = counts.exclusiveMouse ? 1 : 0;
        // The exclusive flag takes effect when the mouse is initialised.
        mouse->Init(mouse->GetDeviceIndex(), nullptr);
        mouse->MouseSource().AddSink(this);
        mouse->ButtonSource().AddSink(this);
        mouse->SetDirectSink(this);
        mMice.push_back(mouse);
        madeMouse = true;
    }
    for (uint32_t i = 0; i < counts.joysticks; ++i) {
        CJoystick* joystick = CreateDevice<CJoystick>(joystickClass, i, mpWindowHandle);
        if (!joystick) continue;
        joystick->JoystickSource().AddSink(this);
        joystick->StatusSource().AddSink(this);
        joystick->ButtonSource().AddSink(this);
        joystick->SetDirectSink(this);
        mJoysticks.push_back(joystick);
        madeJoystick = true;
    }
    for (uint32_t i = 0; i < counts.voiceDevices; ++i) {
        CVoiceDevice* voice = CreateDevice<CVoiceDevice>(voiceClass, i, mpWindowHandle);
        if (!voice) continue;
        voice->VoiceSource().AddSink(this);
        mVoiceDevices.push_back(voice);
    }

    if (!madeKeyboard) return kNoKeyboard;
    if (madeMouse && madeJoystick) return 0;
    if (madeMouse) return kNoJoystick;
    if (madeJoystick) return kNoMouse;
    return kKeyboardOnly;
}

int32_t CInputManager::EnableDevices()
{
    for (CJoystick* device : mJoysticks) device->Suspend();
    for (CMouse* device : mMice) device->Suspend();
    for (CKeyboard* device : mKeyboards) device->Suspend();
    for (CVoiceDevice* device : mVoiceDevices) device->Suspend();
    return 0;
}

int32_t CInputManager::DisableDevices()
{
    for (CJoystick* device : mJoysticks) device->Resume();
    for (CMouse* device : mMice) device->Resume();
    for (CKeyboard* device : mKeyboards) device->Resume();
    for (CVoiceDevice* device : mVoiceDevices) device->Resume();
    return 0;
}

int32_t CInputManager::PollDevices()
{
    // The stamp of the events handed over is read afresh by every poll, and
    // by none outside one.
    struct SPolling {
        CInputManager& manager;
        uint8_t was;
        explicit SPolling(CInputManager& m) : manager(m), was(m.mPolling)
        {
            manager.mPolling = 1;
            manager.mStampValid = 0;
        }
        ~SPolling()
        {
            manager.mPolling = was;
            manager.mStampValid = 0;
        }
        SPolling(const SPolling&) = delete;
        SPolling& operator=(const SPolling&) = delete;
    } polling(*this);
    for (CJoystick* device : mJoysticks) device->Poll();
    for (CMouse* device : mMice) device->Poll();
    for (CKeyboard* device : mKeyboards) device->Poll();
    for (CVoiceDevice* device : mVoiceDevices) device->Poll();
    return 0;
}

int32_t CInputManager::ResetDeviceStates()
{
    for (CJoystick* device : mJoysticks) device->ResetState();
    for (CMouse* device : mMice) device->ResetState();
    for (CKeyboard* device : mKeyboards) device->ResetState();
    for (CVoiceDevice* device : mVoiceDevices) device->ResetState();
    return 0;
}

int32_t CInputManager::AttachDevicesToRenderer(void* windowHandle)
{
    for (CJoystick* device : mJoysticks) device->Init(device->GetDeviceIndex(), windowHandle);
    for (CMouse* device : mMice) device->Init(device->GetDeviceIndex(), windowHandle);
    for (CKeyboard* device : mKeyboards) device->Init(device->GetDeviceIndex(), windowHandle);
    for (uint32_t i = 0; i < mVoiceDevices.size(); ++i) mVoiceDevices[i]->Init(i, windowHandle);
    return 0;
}

void CInputManager::ReleaseQueuedEvents()
{
    for (EventQueue* queue : {&mJoystickEvents, &mMouseEvents, &mKeyboardEvents, &mButtonEvents}) {
        for (size_t i = 0; i < queue->size(); ++i) Release((*queue)[i]);
        queue->clear();
    }
}

int32_t CInputManager::DestroyDevices()
{
    ReleaseQueuedEvents();
    for (CJoystick* device : mJoysticks) {
        device->Shutdown();
        delete device;
    }
    mJoysticks.clear();
    for (CMouse* device : mMice) {
        device->Shutdown();
        delete device;
    }
    mMice.clear();
    for (CKeyboard* device : mKeyboards) {
        device->Shutdown();
        delete device;
    }
    mKeyboards.clear();
    for (CVoiceDevice* device : mVoiceDevices) {
        device->Shutdown();
        delete device;
    }
    mVoiceDevices.clear();
    if (mClassLibrary != 0) {
        if (CClassManager* classManager = GetClassManager()) classManager->UnloadClassLibrary(mClassLibrary);
        mClassLibrary = 0;
    }
    return 0;
}

CJoystick* CInputManager::GetJoystick(uint32_t index) const
{
    return index < mJoysticks.size() ? mJoysticks[index] : nullptr;
}

// --- Events ---

bool CInputManager::HandleJoystickStatusEvent(CJoystickStatusEvent& event, CJoystickStatusEventSource* source)
{
    const SWalkGuard walk(*this);
    Offer(mJoystickControllers, mJoystickList, mJoystickByNumber, event.mJoystickIndex,
          [&](CInputController* c) { return c->OnJoystickStatusEvent(event, source); });
    // The handlers may have moved the clock: the poll's next stamp reads it.
    mStampValid = 0;
    return true;
}

bool CInputManager::HandleVoiceEvent(CVoiceEvent& event, CVoiceEventSource* source)
{
    const std::vector<CInputController*> controllers(mVoiceControllers.begin(), mVoiceControllers.end());
    for (CInputController* controller : controllers) {
        if (!mVoiceControllers.count(controller)) continue;
        if (!controller->OnVoiceEvent(event, source)) break;
    }
    mStampValid = 0;
    return true;
}

void CInputManager::Release(CInputEvent* event)
{
    // A pooled event goes straight back to its pool, as its device would put
    // it. An event without an owner was not allocated by a device; its maker
    // keeps it.
    if (SInputEventFreeList* pool = event->mpFreeList) pool->Put(event);
    else if (event->mpOwner) event->mpOwner->ReleaseEvent(event);
}

inline void CInputManager::DeliverJoystick(CJoystickEvent& event)
{
    Offer(mJoystickControllers, mJoystickList, mJoystickByNumber, event.GetJoystickIndex(),
          [&](CInputController* c) { return c->OnJoystickEvent(event, nullptr); });
}

inline void CInputManager::DeliverMouse(CMouseEvent& event)
{
    Offer(mMouseControllers, mMouseList, mMouseByNumber, event.GetMouseIndex(),
          [&](CInputController* c) { return c->OnMouseEvent(event, nullptr); });
}

inline void CInputManager::DeliverKeyboard(CKeyboardEvent& event)
{
    const bool passed = Offer(mKeyboardControllers, mKeyboardList, mKeyboardByNumber, event.GetKeyboardIndex(),
                              [&](CInputController* c) { return c->OnKeyboardEvent(event, nullptr); });
    // The router runs bound commands only with a target to run them on.
    if (passed && !mbKeyboardExclusive && mRouter.GetCommandTarget()) mRouter.HandleKeyboardEvent(event);
}

inline void CInputManager::DeliverButton(CButtonEvent& event)
{
    const bool joystick = event.GetDeviceKind() == CButtonEvent::kDeviceJoystick;
    const bool passed = Offer(joystick ? mJoystickControllers : mMouseControllers, joystick ? mJoystickList : mMouseList,
                              joystick ? mJoystickByNumber : mMouseByNumber, event.GetDeviceIndex(),
                              [&](CInputController* c) { return c->OnButtonEvent(event, nullptr); });
    const uint8_t exclusive = joystick ? mbJoystickExclusive : mbMouseExclusive;
    if (passed && !exclusive && mRouter.GetCommandTarget()) mRouter.HandleButtonEvent(event);
}

int32_t CInputManager::DispatchEvents()
{
    // One guard for every walk of the loop.
    const SWalkGuard walk(*this);
    // One held event per queue, in tie-break order: joystick, mouse,
    // keyboard, button. A queue whose held place runs empty is not looked
    // at again in this call.
    EventQueue* queues[4] = {&mJoystickEvents, &mMouseEvents, &mKeyboardEvents, &mButtonEvents};
    CInputEvent* held[4] = {};
    const auto take = [&](int q) {
        if (queues[q]->empty()) {
            held[q] = nullptr;
            return;
        }
        held[q] = queues[q]->front();
        queues[q]->pop_front();
    };
    for (int q = 0; q < 4; ++q) take(q);

    // The merge takes the earliest held event, a tie going to the earlier
    // queue. Its scan also notes what a run needs: while one queue's events
    // are delivered the other queues' held events stay as they are, so the
    // merge would take that queue's next event again exactly when it is
    // earlier than what the scan had chosen before reaching that queue, and
    // no later queue holds an earlier one (times that are not numbers
    // compare as the scan compares them). Such a run is delivered without
    // scanning again.
    const auto deliverRun = [&](int q, int earlier, float notAfter, auto deliver) {
        const bool bounded = earlier >= 0;
        const float before = bounded ? held[earlier]->mTime : 0.0f;
        CInputEvent* event = held[q];
        do {
            deliver(*event);
            Release(event);
            take(q);
            event = held[q];
        } while (event && (!bounded || event->mTime < before) && !(notAfter < event->mTime));
    };
    for (;;) {
        int next = -1;
        int earlier = -1;
        float notAfter = std::numeric_limits<float>::infinity();
        for (int q = 0; q < 4; ++q) {
            if (!held[q]) continue;
            if (next < 0 || held[q]->mTime < held[next]->mTime) {
                earlier = next;
                next = q;
                notAfter = std::numeric_limits<float>::infinity();
            } else if (held[q]->mTime < notAfter) {
                notAfter = held[q]->mTime;
            }
        }
        if (next < 0) break;
        switch (next) {
        case 0:
            deliverRun(0, earlier, notAfter,
                       [&](CInputEvent& e) { DeliverJoystick(static_cast<CJoystickEvent&>(e)); });
            break;
        case 1:
            deliverRun(1, earlier, notAfter, [&](CInputEvent& e) { DeliverMouse(static_cast<CMouseEvent&>(e)); });
            break;
        case 2:
            deliverRun(2, earlier, notAfter,
                       [&](CInputEvent& e) { DeliverKeyboard(static_cast<CKeyboardEvent&>(e)); });
            break;
        default:
            deliverRun(3, earlier, notAfter, [&](CInputEvent& e) { DeliverButton(static_cast<CButtonEvent&>(e)); });
            break;
        }
    }
    return 0;
}

// --- Controllers ---

void CInputManager::EvictTransient(ControllerSet& set)
{
    for (auto it = set.begin(); it != set.end();) {
        CInputController* controller = *it;
        if (controller->GetInputEventMask() & kMaskKeyboardPersistent) {
            ++it;
            continue;
        }
        controller->LowerActivation();
        it = set.erase(it);
        CInputController::CountIndexChange();
    }
    Relist(set);
}

void CInputManager::Relist(const ControllerSet& set)
{
    std::vector<CInputController*>* list = &set == &mJoystickControllers ? &mJoystickList
                                           : &set == &mMouseControllers  ? &mMouseList
                                           : &set == &mKeyboardControllers ? &mKeyboardList
                                                                           : nullptr;
    if (!list) return;
    // A walk under way goes on over the list it began with: that one is
    // kept aside until the walk ends, and the members go to a new one.
    if (mWalks > 0) {
        mRetiredLists.push_back(std::move(*list));
        *list = std::vector<CInputController*>();
    }
    list->assign(set.begin(), set.end());
}

void CInputManager::Join(ControllerSet& set, uint8_t& exclusiveFlag, CInputController* controller, bool exclusive)
{
    if (exclusive || exclusiveFlag) EvictTransient(set);
    set.insert(controller);
    CInputController::CountIndexChange();
    Relist(set);
    controller->RaiseActivation();
    exclusiveFlag = exclusive ? 1 : 0;
}

int32_t CInputManager::AddInputSink(CInputController* controller)
{
    if (!controller) return 1;
    const uint32_t mask = controller->GetInputEventMask();
    bool joined = false;
    if (!mMice.empty() && (mask & (kMaskMouse | kMaskMouseAlt))) {
        Join(mMouseControllers, mbMouseExclusive, controller, false);
        joined = true;
    }
    if (!mKeyboards.empty() && (mask & (kMaskKeyboard | kMaskKeyboardPersistent))) {
        Join(mKeyboardControllers, mbKeyboardExclusive, controller, false);
        joined = true;
    }
    if (!mJoysticks.empty() && (mask & (kMaskJoystick | kMaskJoystickAlt))) {
        Join(mJoystickControllers, mbJoystickExclusive, controller, false);
        joined = true;
    }
    if (!mVoiceDevices.empty() && (mask & kMaskVoice)) {
        mVoiceControllers.insert(controller);
        controller->RaiseActivation();
        joined = true;
    }
    if ((mask & kMaskMouseExcl) && !mMice.empty()) {
        Join(mMouseControllers, mbMouseExclusive, controller, true);
        joined = true;
    }
    if ((mask & kMaskKeyboardExcl) && !mKeyboards.empty()) {
        Join(mKeyboardControllers, mbKeyboardExclusive, controller, true);
        joined = true;
    }
    if ((mask & kMaskJoystickExcl) && !mJoysticks.empty()) {
        Join(mJoystickControllers, mbJoystickExclusive, controller, true);
        joined = true;
    }
    return joined ? 0 : 1;
}

void CInputManager::Leave(ControllerSet& set, CInputController* controller)
{
    if (!set.erase(controller)) return;
    CInputController::CountIndexChange();
    Relist(set);
    controller->LowerActivation();
}

int32_t CInputManager::RemoveInputSink(CInputController* controller)
{
    if (!controller) return 0;
    Leave(mMouseControllers, controller);
    mbMouseExclusive = 0;
    Leave(mKeyboardControllers, controller);
    mbKeyboardExclusive = 0;
    Leave(mJoystickControllers, controller);
    mbJoystickExclusive = 0;
    Leave(mVoiceControllers, controller);
    return 0;
}

int32_t CInputManager::RemoveTransientSinks()
{
    EvictTransient(mMouseControllers);
    EvictTransient(mKeyboardControllers);
    EvictTransient(mJoystickControllers);
    EvictTransient(mVoiceControllers);
    mbMouseExclusive = 0;
    mbKeyboardExclusive = 0;
    mbJoystickExclusive = 0;
    return 0;
}

void CInputManager::PrintControllers() {}
