#pragma once
// The input manager owns the input devices, polls them once per frame,
// queues the events they send and delivers each, merged across devices by
// time, to the input controllers that asked for its kind and device index.
// Key and button events that no controller consumes go to the embedded
// router, which runs the commands bound to them. Controllers join through
// AddInputSink by their event mask (shared, exclusive or persistent) and
// leave through RemoveInputSink; the manager never owns a controller. It is
// registered as "InputMgr" by the application that holds it.
#include <cstdint>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "core/EventSinkNodes.h"
#include "core/GameClock.h"
#include "core/NamedObjectCache.h"
#include "core/ZOVObject.h"
#include "input/InputEvent.h"
#include "input/InputEventQueue.h"
#include "input/InputRouter.h"

class CInputController;
class CJoystick;
class CKeyboard;
class CMouse;
class CVoiceDevice;

class CInputManager : public CZOVObject,
                      public CMouseEventSink,
                      public CKeyboardEventSink,
                      public CJoystickEventSink,
                      public CJoystickStatusEventSink,
                      public CVoiceEventSink,
                      public CButtonEventSink {
public:
    static constexpr uint32_t kClassID = 0x0F00753E;

    // Controller event-mask bits; all others are ignored here.
    enum : uint32_t {
        kMaskMouse = 0x001,
        kMaskMouseExcl = 0x002,
        kMaskMouseAlt = 0x004,
        kMaskJoystick = 0x008,
        kMaskJoystickExcl = 0x010,
        kMaskJoystickAlt = 0x020,
        kMaskKeyboard = 0x040,
        kMaskKeyboardExcl = 0x080,
        kMaskKeyboardPersistent = 0x100,  // never evicted
        kMaskVoice = 0x200,
    };

    // Results of CreateDevices.
    enum : int32_t {
        kNoJoystick = 4000,
        kNoMouse = 4001,
        kKeyboardOnly = 4002,
        kNoKeyboard = 4003,
    };

    using EventQueue = CInputEventQueue;
    using PFNBeforeEnqueue = void (*)(EventQueue* queue);
    using PFNAfterEnqueue = void (*)();
    // Ordered by address. Its nodes come from the thread's kept list, so a
    // view's controllers joining and leaving in play take no new memory.
    using ControllerSet = std::set<CInputController*, std::less<CInputController*>, TEventSinkNodeAllocator<CInputController*>>;

    explicit CInputManager(void* windowHandle);
    // Destroys the devices (see DestroyDevices).
    ~CInputManager() override;
    CInputManager(const CInputManager&) = delete;
    CInputManager& operator=(const CInputManager&) = delete;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override;

    // --- Devices ---
    // Reads the configuration key (empty: "InputDevices") and creates the
    // devices it names; 0 or one of the 4000 codes above.
    int32_t CreateDevices(const std::string& keyName);
    // The names read inverted, and callers rely on them as they are:
    // EnableDevices suspends every device (the console takes the input),
    // DisableDevices resumes them (input goes back to the game). Both 0.
    int32_t EnableDevices();
    int32_t DisableDevices();
    int32_t PollDevices();
    int32_t ResetDeviceStates();
    int32_t AttachDevicesToRenderer(void* windowHandle);
    // Hands every queued event back to its device first, so no event
    // outlives the device that must take it back; then shuts down and
    // deletes the devices.
    int32_t DestroyDevices();
    // Null when the index is not below the joystick count.
    CJoystick* GetJoystick(uint32_t index) const;
    CMouse* GetMouse(uint32_t index) const { return index < mMice.size() ? mMice[index] : nullptr; }
    CKeyboard* GetKeyboard(uint32_t index) const { return index < mKeyboards.size() ? mKeyboards[index] : nullptr; }
    uint32_t GetJoystickCount() const { return static_cast<uint32_t>(mJoysticks.size()); }
    uint32_t GetMouseCount() const { return static_cast<uint32_t>(mMice.size()); }
    uint32_t GetKeyboardCount() const { return static_cast<uint32_t>(mKeyboards.size()); }
    uint32_t GetVoiceDeviceCount() const { return static_cast<uint32_t>(mVoiceDevices.size()); }

    // --- Events ---
    // Delivers every queued event, oldest first; 0.
    int32_t DispatchEvents();
    // The game clock's time, 0.0 without a game clock.
    float GetGameTime()
    {
        CGameClock* clock = mClock.Get();
        return clock ? clock->GetGameTime() : 0.0f;
    }
    void SetEnqueueHooks(PFNBeforeEnqueue before, PFNAfterEnqueue after)
    {
        pfnBeforeEnqueue = before;
        pfnAfterEnqueue = after;
        mHooked = before || after;
    }

    // --- Controllers ---
    // 0 when the controller joined at least one set, else 1.
    int32_t AddInputSink(CInputController* controller);
    // Leaves all four sets and clears the exclusive flags; 0.
    int32_t RemoveInputSink(CInputController* controller);
    // Every controller without the persistent bit leaves; 0.
    int32_t RemoveTransientSinks();
    // Nothing to list on this platform.
    void PrintControllers();
    const ControllerSet& GetJoystickControllers() const { return mJoystickControllers; }
    const ControllerSet& GetMouseControllers() const { return mMouseControllers; }
    const ControllerSet& GetKeyboardControllers() const { return mKeyboardControllers; }
    const ControllerSet& GetVoiceControllers() const { return mVoiceControllers; }
    bool IsJoystickExclusive() const { return mbJoystickExclusive != 0; }
    bool IsMouseExclusive() const { return mbMouseExclusive != 0; }
    bool IsKeyboardExclusive() const { return mbKeyboardExclusive != 0; }

    CInputRouter& GetRouter() { return mRouter; }

    // --- Sink operations: queue (or, for status and voice, deliver) ---
    // The four queued kinds are in line: each device's send ends here.
    bool HandleMouseEvent(CMouseEvent& event, CMouseEventSource*)
    {
        Enqueue(mMouseEvents, event);
        return true;
    }
    bool HandleKeyboardEvent(CKeyboardEvent& event, CKeyboardEventSource*)
    {
        Enqueue(mKeyboardEvents, event);
        return true;
    }
    bool HandleJoystickEvent(CJoystickEvent& event, CJoystickEventSource*)
    {
        Enqueue(mJoystickEvents, event);
        return true;
    }
    bool HandleButtonEvent(CButtonEvent& event, CButtonEventSource*)
    {
        Enqueue(mButtonEvents, event);
        return true;
    }
    bool HandleJoystickStatusEvent(CJoystickStatusEvent& event, CJoystickStatusEventSource* source);
    bool HandleVoiceEvent(CVoiceEvent& event, CVoiceEventSource* source);

    // --- A device's hand-over of an event it queues ---
    // When the manager is the source's only sink and no enqueue hook is set,
    // the event is queued as the send would queue it (the same queue, the
    // same stamp) without the send; otherwise, or without a manager, it goes
    // out through the source.
    template <class E>
    [[gnu::always_inline]] static bool TakesHandOver(CInputManager* manager, CEventSource<CEventSink<E>, E>& source)
    {
        return manager && !manager->mHooked && source.IsSoleSink(manager);
    }
    // With the answer of TakesHandOver for the source: it holds for a run of
    // a device's events, since nothing but the queueing runs between two
    // handed-over ones.
    template <class E>
    [[gnu::always_inline]] static void HandOver(bool takes, CInputManager* manager,
                                                CEventSource<CEventSink<E>, E>& source,
                                                std::type_identity_t<E>& event)
    {
        if (takes) {
            manager->QueueHandedOver(event);
            return;
        }
        // Other sinks may move the clock: the next stamp reads it again.
        if (manager) manager->mStampValid = 0;
        source.SendEvent(event);
    }
    template <class E>
    [[gnu::always_inline]] static void HandOver(CInputManager* manager, CEventSource<CEventSink<E>, E>& source,
                                                std::type_identity_t<E>& event)
    {
        HandOver(TakesHandOver(manager, source), manager, source, event);
    }

    bool HandleEvent(CMouseEvent& event, CMouseEventSource* source) final { return HandleMouseEvent(event, source); }
    bool HandleEvent(CKeyboardEvent& event, CKeyboardEventSource* source) final
    {
        return HandleKeyboardEvent(event, source);
    }
    bool HandleEvent(CJoystickEvent& event, CJoystickEventSource* source) final
    {
        return HandleJoystickEvent(event, source);
    }
    bool HandleEvent(CJoystickStatusEvent& event, CJoystickStatusEventSource* source) final
    {
        return HandleJoystickStatusEvent(event, source);
    }
    bool HandleEvent(CVoiceEvent& event, CVoiceEventSource* source) final { return HandleVoiceEvent(event, source); }
    bool HandleEvent(CButtonEvent& event, CButtonEventSource* source) final
    {
        return HandleButtonEvent(event, source);
    }

private:
    // In line in each sink operation: a device's send ends here.
    [[gnu::always_inline]] void Enqueue(EventQueue& queue, CInputEvent& event)
    {
        event.mTime = GetGameTime();
        if (pfnBeforeEnqueue) pfnBeforeEnqueue(&queue);
        queue.push_back(&event);
        if (pfnAfterEnqueue) pfnAfterEnqueue();
    }
    // A handed-over event: stamped with the time read once a poll (nothing
    // but the devices' own reads runs between two hand-overs, so the clock
    // cannot have moved), queued.
    [[gnu::always_inline]] float PollStamp()
    {
        // Valid only while polling: cleared when a poll starts and ends.
        if (mStampValid) return mStamp;
        return ReadStamp();
    }
    float ReadStamp()
    {
        if (!mPolling) return GetGameTime();
        mStamp = GetGameTime();
        mStampValid = 1;
        return mStamp;
    }
    [[gnu::always_inline]] void QueueHandedOver(CJoystickEvent& event) { Stamped(mJoystickEvents, event); }
    [[gnu::always_inline]] void QueueHandedOver(CMouseEvent& event) { Stamped(mMouseEvents, event); }
    [[gnu::always_inline]] void QueueHandedOver(CKeyboardEvent& event) { Stamped(mKeyboardEvents, event); }
    [[gnu::always_inline]] void QueueHandedOver(CButtonEvent& event) { Stamped(mButtonEvents, event); }
    [[gnu::always_inline]] void Stamped(EventQueue& queue, CInputEvent& event)
    {
        event.mTime = PollStamp();
        queue.push_back(&event);
    }
    // Each in line in DispatchEvents, its only caller.
    [[gnu::always_inline]] inline void DeliverJoystick(CJoystickEvent& event);
    [[gnu::always_inline]] inline void DeliverMouse(CMouseEvent& event);
    [[gnu::always_inline]] inline void DeliverKeyboard(CKeyboardEvent& event);
    [[gnu::always_inline]] inline void DeliverButton(CButtonEvent& event);
    // Held while controller lists are walked: a list replaced meanwhile is
    // kept until the outermost guard ends.
    struct SWalkGuard {
        CInputManager& manager;
        explicit SWalkGuard(CInputManager& m) : manager(m) { ++manager.mWalks; }
        ~SWalkGuard()
        {
            if (--manager.mWalks == 0 && !manager.mRetiredLists.empty()) manager.mRetiredLists.clear();
        }
        SWalkGuard(const SWalkGuard&) = delete;
        SWalkGuard& operator=(const SWalkGuard&) = delete;
    };
    // A set's members ordered by number, those of one number in the set's
    // order, each with its place in the set's list; made again when a
    // member joins or leaves or any controller's number changes. Where the
    // members of each of the first kQuickNumbers numbers begin is kept, so
    // a delivery finds its controllers without a search.
    struct SByNumber {
        uint32_t number;
        uint32_t place;
        CInputController* controller;
    };
    static constexpr uint32_t kQuickNumbers = 8;
    struct SNumberIndex {
        std::vector<SByNumber> entries;
        // start[n]: the first entry whose number is n or more (into
        // entries, made with them).
        const SByNumber* start[kQuickNumbers + 1] = {};
        // CInputController::GetIndexChanges() when it was made.
        uint64_t changes = UINT64_MAX;
    };
    // Offers the event to each controller of the set whose number equals
    // the index, until one consumes it; true when nobody consumed it. The
    // members of that number are taken from the index; once a handler has
    // changed a membership or a number, the walk goes on over the set's
    // kept list (the set's order) as it was when the walk began, under a
    // walk guard held by the caller.
    template <class TCall>
    [[gnu::always_inline]] inline bool Offer(const ControllerSet& set, const std::vector<CInputController*>& list,
                                             SNumberIndex& byNumber, uint32_t index, TCall call);
    // The walk after a change: the members from the place on, those that
    // left skipped, each one's number looked at as it is reached.
    template <class TCall>
    bool OfferFrom(const ControllerSet& set, CInputController* const* members, size_t place, size_t count,
                   uint32_t index, TCall call);
    static void Reindex(const std::vector<CInputController*>& list, SNumberIndex& byNumber, uint64_t changes);
    static void Release(CInputEvent* event);
    void ReleaseQueuedEvents();
    // Inserts and counts; the exclusive flag of the set is set or cleared.
    void Join(ControllerSet& set, uint8_t& exclusiveFlag, CInputController* controller, bool exclusive);
    void EvictTransient(ControllerSet& set);
    void Leave(ControllerSet& set, CInputController* controller);
    // The set's members copied to its list after every change: events walk
    // the list, not the tree.
    void Relist(const ControllerSet& set);

    CInputRouter mRouter;
    void* mpWindowHandle;
    uint32_t mClassLibrary = 0;
    EventQueue mJoystickEvents;
    EventQueue mMouseEvents;
    EventQueue mKeyboardEvents;
    EventQueue mButtonEvents;
    std::vector<CJoystick*> mJoysticks;
    std::vector<CMouse*> mMice;
    std::vector<CKeyboard*> mKeyboards;
    std::vector<CVoiceDevice*> mVoiceDevices;
    ControllerSet mJoystickControllers;
    ControllerSet mMouseControllers;
    ControllerSet mKeyboardControllers;
    ControllerSet mVoiceControllers;
    std::vector<CInputController*> mJoystickList;
    std::vector<CInputController*> mMouseList;
    std::vector<CInputController*> mKeyboardList;
    SNumberIndex mJoystickByNumber;
    SNumberIndex mMouseByNumber;
    SNumberIndex mKeyboardByNumber;
    // Lists replaced while a walk was under way, kept until the outermost
    // walk ends.
    std::vector<std::vector<CInputController*>> mRetiredLists;
    // Walks of a controller list under way (nested when a handler makes a
    // device send at once).
    uint32_t mWalks = 0;
    uint8_t mbJoystickExclusive = 0;
    uint8_t mbMouseExclusive = 0;
    uint8_t mbKeyboardExclusive = 0;
    PFNBeforeEnqueue pfnBeforeEnqueue = nullptr;
    PFNAfterEnqueue pfnAfterEnqueue = nullptr;
    // Either hook is set.
    bool mHooked = false;
    // Set while PollDevices runs.
    uint8_t mPolling = 0;
    // The poll's stamp is read (only while polling, and until a send
    // through a source, a joystick-status or voice handler may have moved
    // the clock).
    uint8_t mStampValid = 0;
    float mStamp = 0.0f;
    // Every event sent to the manager asks the clock for its time; handed-over
    // events ask it once a poll.
    CNamedObjectCache<CGameClock> mClock{"GameClock"};
};
