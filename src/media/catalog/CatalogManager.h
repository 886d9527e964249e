#pragma once
// The catalog manager ("CatalogMgr") turns catalog item IDs into sound and
// dialogue. It owns the loaded catalogs (one reference each) and every item
// they list, finds an item by two hashes of its ID, plays the item's sound as
// a sample through "3DSoundMgr" or as a stream on stream channel 1 of
// "StreamMgr", scales it by its volume category, lowers the music while a
// dialog line plays, queues queueable items behind each other, pauses
// pauseable items with the game clock, and tells its listeners when a
// dialogue line starts and ends (CDialogEvent) and when an item's sound or
// stream starts, ends or pauses (CCatalogMgrSoundEvent). Main thread only.
//
// The services it uses ("ResMgr", "3DSoundMgr", "StreamMgr", "GameClock",
// "Random") are looked up on first use and kept until the class manager
// withdraws their names or they are destroyed; its sinks leave the sound
// and stream managers then. Items of a catalog that goes leave every table
// and field: nothing points at a freed item, and the end of a sample that
// still plays is then ignored.
#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/KeptList.h"
#include "core/BookmarkHost.h"
#include "core/ClassManager.h"
#include "core/EventSource.h"
#include "core/ImplementsCommands.h"
#include "core/NodePool.h"
#include "core/TaskManager.h"
#include "core/TwoTierStringHash.h"
#include "core/ZOVObject.h"
#include "god/GameObjectClass.h"
#include "media/catalog/Catalog.h"
#include "media/catalog/CatalogEvents.h"
#include "media/sound/SoundEvents.h"

class C3DSoundManager;
class CActor;
class CCommandSource;
class CGameClock;
class CRandom;
class CResource;
class CResourceManager;
class CSound;
class CStorage;
class CStreamManager;

class CCatalogManager : public CZOVObject,
                        public CImplementsCommands,
                        public CBookmarkHost,
                        public CCatalogMgrSoundEventSource,
                        public CDialogEventSource,
                        public CEventSink<CGOBLifecycleEvent>,
                        public CEventSink<CSoundEvent>,
                        public CEventSink<CStreamEvent>,
                        public CEventSink<CPauseEvent> {
public:
    static constexpr uint32_t kClassID = 16051;
    // The music's share of its volume while a dialog line plays.
    static constexpr float kDefaultDuckFactor = 0.7f;
    // Out play ID of an item that went into the queue.
    static constexpr int32_t kQueuedPlayID = -1;
    // The talking-head field: 31 characters and a terminating zero.
    static constexpr size_t kTalkingHeadSize = 32;
    // The most pitch ranges held at once.
    static constexpr size_t kMaxPitchRanges = 200;

    // The normal table active, the game taken as paused (the game clock
    // starts paused; its resume event clears the flag), nothing loaded.
    CCatalogManager();
    // Cleanup, then stops listening to the class manager.
    ~CCatalogManager() override;
    CCatalogManager(const CCatalogManager&) = delete;
    CCatalogManager& operator=(const CCatalogManager&) = delete;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CZOVObject::IsKindOf(classID); }
    // Ends the dialogue and the stream item, forgets every item, catalog and
    // queued entry, leaves the sound and stream managers' sources and
    // forgets the cached services.
    void Cleanup() override;

    // --- Bookmarks ---
    // Unloads every catalog whose bookmark ID is at least the mark (after
    // the same clearing as RemoveCatalog).
    void GoToBookmark(uint32_t mark) override;
    // The generation counter plus 1: a bookmark set now marks every catalog
    // loaded later.
    uint32_t GetBookmarkPosition() override;
    // The mark of the "_Baseline" bookmark (0: none), kept by the commands.
    uint32_t GetBaselineMark() const { return mulBaselineMark; }
    void SetBaselineMark(uint32_t mark) { mulBaselineMark = mark; }

    // --- Console commands (CatalogCommands.cpp) ---
    int32_t RegisterCommands(CCommandSource* source) override;
    int32_t UnregisterCommands(CCommandSource* source) override;

    // --- Sinks ---
    // Only kind 2 (destroyed) counts: the dialogue of that actor ends and
    // its queued entries go. Always true.
    bool HandleEvent(CGOBLifecycleEvent& event, CEventSink<CGOBLifecycleEvent>::SourceType* source) override;
    // The 3D sound manager's events, passed on as CCatalogMgrSoundEvent;
    // an item's end ends its dialogue and drains the queue. Always true.
    bool HandleEvent(CSoundEvent& event, CEventSink<CSoundEvent>::SourceType* source) override;
    // Channel 1 while a stream item plays, as for samples. Always true.
    bool HandleEvent(CStreamEvent& event, CEventSink<CStreamEvent>::SourceType* source) override;
    // Stores the paused flag; on resume sends the notices deferred while
    // paused; pauses or resumes the pauseable samples and stream. Always true.
    bool HandleEvent(CPauseEvent& event, CEventSink<CPauseEvent>::SourceType* source) override;

    // The two sources, named (both are bases).
    CCatalogMgrSoundEventSource& GetSoundItemSource() { return *this; }
    CDialogEventSource& GetDialogSource() { return *this; }

    // --- Catalogs ---
    // Loads the catalog resource (name trimmed and lower-cased) unless a
    // loaded catalog has that name (0); the resource manager's result, 1
    // without one.
    int32_t AddCatalog(const std::string& name);
    // Ends the dialogue and the stream item, empties the queue and unloads
    // the catalog (its playing samples play on); 0 also when none has that
    // name, 1 without a resource manager.
    int32_t RemoveCatalog(const std::string& name);
    // The reader behind CCatalogGenerator: 0, 1 for a store that is not
    // open or holds nothing, 100 when out of memory (the catalog then adds
    // nothing).
    int32_t ReadCatalog(CStorage& storage, CCatalog& catalog);
    // The loaded catalogs in load order.
    const std::vector<CCatalog*>& GetCatalogs() const { return mCatalogs; }
    // The loaded catalog of that resource name (trimmed, lower-cased), or none.
    CCatalog* FindCatalog(const std::string& name) const;
    // Logs a catalog's listing: a header line, then one line per item.
    void PrintCatalogItems(const CCatalog& catalog) const;
    // Makes the sounds of every catalog loaded before the baseline resident
    // (nothing without a baseline).
    int32_t DownloadCatalogSounds();

    // --- Items ---
    // The item of that ID (trimmed, lower-cased), or none.
    CCatalogItem* FindItem(std::string_view itemID);
    // Plays the item and sends its dialogue start (unless it was queued:
    // playId -1). 1 for an unknown ID, else 0 whatever the playback did.
    int32_t ActivateItemByID(const std::string& itemID, int32_t& playId, CActor* actor,
                             const std::string& talkingHead);
    // One of the IDs at random; 1 for an empty list, no "Random" service or
    // an unknown ID.
    int32_t ActivateRandomItemFrom(const std::vector<std::string>& itemIDs, int32_t& playId, CActor* actor,
                                   const std::string& talkingHead);
    // A sample whose volume falls off with the distance between source and
    // listener (three floats each); then a dialogue start for the actor.
    // Queueable and streamed items are refused (1); 1 for an unknown ID.
    int32_t PlaySoundItem(const std::string& itemID, int32_t& playId, const float* source, const float* listener,
                          CActor* actor, float nearRadius, float nearFactor);
    // The same, panned by the listener's axes (rows right, up, forward).
    int32_t PlaySoundItemEx(const std::string& itemID, int32_t& playId, const float* source, const float* listener,
                            const float (*axes)[4], CActor* actor, float nearRadius, float nearFactor);
    // A sample attached to the actor, audible within distance. No ducking,
    // no dialogue. Queueable and streamed items are refused (1).
    int32_t AttachSoundItem(const std::string& itemID, CActor* actor, int32_t& playId, float distance);
    // Stops a sample through the 3D sound manager. Always 0.
    int32_t StopSoundItem(int32_t playId);
    // Empties text, then copies the item's text; 1 for an unknown ID.
    int32_t GetItemText(const std::string& itemID, std::string& text);
    // The item's text where the item keeps it (empty for an item without
    // text); null for an unknown item.
    const std::string* FindItemText(const std::string& itemID);
    // Stops every sample and the stream item, empties the queue, ends the
    // dialogue, unducks, makes the normal table active and clears the
    // sound-item mask.
    void StopAllItems();

    // --- Volumes ---
    // Volume clamped to 0..1 into the normal table; the ducked table gets
    // it times the duck factor (the whole of it for category 1). 0, or 1
    // for a category past 3.
    int32_t SetCategoryVolume(uint8_t category, float volume);
    // 1 makes the muted table active (every catalog sound at volume 0),
    // anything else the normal table.
    void SelectVolumeTable(uint8_t flag);
    // The automatic-dimming factor, 0.7 at construction. It applies to later
    // SetCategoryVolume calls; setting it rewrites no table. A value that is
    // not a finite number in 0..1 is not taken (false).
    bool SetDuckFactor(float factor);
    float GetDuckFactor() const { return mfDuckFactor; }
    // The volume an item plays at now: its volume times the active table's
    // entry of its category.
    float GetItemVolume(const CCatalogItem& item) const;

    // --- Sound-item mask ---
    // While an item's volume category (its class byte) shares a bit with
    // the mask, positioned and attached plays of it play nothing (play ID
    // 0, result 0, no dialogue start). 0 at construction and after
    // StopAllItems.
    void SetSoundItemMask(uint32_t mask) { mulSoundItemMask = mask; }
    uint32_t GetSoundItemMask() const { return mulSoundItemMask; }

    // --- Allocation hooks ---
    // Called before and after the reader makes an item (and enters it in its
    // catalog) and keeps a catalog, so that the application can direct those
    // long-lived allocations; either may be null. The pairs never nest.
    using PFNCatalogHook = void (*)();
    void SetHooks(PFNCatalogHook before, PFNCatalogHook after)
    {
        pfnBefore = before;
        pfnAfter = after;
    }

    // --- State, for the game flow and the tests ---
    bool IsPaused() const { return mbPaused; }
    // The item of the dialogue line started last and not yet ended, its
    // actor and talking-head name.
    const CCatalogItem* GetDialogItem() const { return mpDialogItem; }
    CActor* GetDialogActor() const { return mpDialogActor; }
    const char* GetTalkingHead() const { return mTalkingHead; }
    // Entries waiting in the queue.
    size_t GetQueueLength() const { return mQueue.size(); }
    // Samples this manager started that have not ended.
    size_t GetPlayingCount() const { return mPlaying.size(); }

private:
    // The item of a positioned or attached play, or none; an ID that no
    // loaded catalog holds is named once on the log (a sound that game
    // data names but no catalog gives is otherwise silent without a word).
    CCatalogItem* FindItemToPlay(const std::string& itemID);
    std::unordered_set<std::string> mMissingItemsNamed;
    std::unordered_set<std::string> mUnreadableSoundsNamed;  // normalised sound names

    enum class EForm : uint8_t { kCompact, kFull, kHeaderless };
    struct SQueueEntry {
        CCatalogItem* pItem = nullptr;
        CActor* pActor = nullptr;
        float fTime = 0.0f;
        std::string talkingHead;
    };
    struct SDeferredNotice {
        int32_t lID = 0;  // play ID or stream channel
        uint8_t ucKind = 0;
        std::string itemID;
    };
    struct SPitchRange {
        float fLow = 0.0f;  // 0: the pair is free
        float fHigh = 0.0f;
    };
    // Forgets a cached service when the class manager withdraws its name or
    // destroys it.
    struct SServiceWatch : CClassMgrEventSink {
        CCatalogManager* pOwner = nullptr;
        bool HandleEvent(CClassMgrEvent& event, CClassMgrEventSource* source) override;
    };

    // Services.
    CResourceManager* GetResourceManager();
    C3DSoundManager* GetSoundManager();
    CStreamManager* GetStreamManager();
    CGameClock* GetGameClock();
    CRandom* GetRandom();
    void ForgetService(CZOVObject* object);
    void LeaveSoundSources();

    // Marks the manager as inside a sound or stream manager's call, so that
    // an end event arriving there does not drain the queue into a nested play.
    struct SBusy {
        CCatalogManager& manager;
        bool bOuter;
        explicit SBusy(CCatalogManager& owner) : manager(owner), bOuter(!owner.mbBusy) { owner.mbBusy = true; }
        ~SBusy()
        {
            if (bOuter) manager.mbBusy = false;
        }
    };
    // The item's sound resource for the length of one call: fetched when
    // asked, released when the call ends. `result` is the fetch's answer (0
    // when nothing was asked); `sound` is null unless the resource is one.
    struct SItemSound {
        CResourceManager& resources;
        CResource* resource = nullptr;
        CSound* sound = nullptr;
        int32_t result = 0;
        SItemSound(CResourceManager& manager, const CCatalogItem& item, bool fetch);
        ~SItemSound();
        SItemSound(const SItemSound&) = delete;
        SItemSound& operator=(const SItemSound&) = delete;
        // Asked for, and not given.
        bool Missing() const { return result != 0 || (fetch && !resource); }
        bool fetch = false;
    };
    // The allocation hooks around one allocating operation.
    struct SHookBracket {
        const CCatalogManager& manager;
        explicit SHookBracket(const CCatalogManager& owner) : manager(owner)
        {
            if (owner.pfnBefore) owner.pfnBefore();
        }
        ~SHookBracket()
        {
            if (manager.pfnAfter) manager.pfnAfter();
        }
    };

    // Reading. Fields is one of the reader's two views of a line's fields
    // (the typed split, or the plain cut that answers as it does).
    template <class Fields>
    int32_t ParseItem(const Fields& fields, EForm form, CCatalogItem*& made);
    // The count check, the hooks and the item of one line; 0 or the read's
    // failure.
    template <class Fields>
    int32_t ReadItemLine(const Fields& fields, EForm form, CCatalog& catalog, unsigned long lineNumber);
    // Frees the items of a catalog and takes them out of every table and
    // field first.
    void ReleaseCatalogItems(std::vector<CCatalogItem*>& items);
    // Takes one item out of the hash, the live set and the pitch pool and
    // frees it; reportMissing logs an item the hash did not hold.
    void ReleaseItem(CCatalogItem* item, bool reportMissing = true);
    uint8_t TakePitchSlot(float low, float high);
    void DownloadItemSound(const CCatalogItem& item);
    // A sound resource that a pack lists but no reader could take (an empty
    // item, which the pack cannot even open) is named with its pack and the
    // item, once per sound: nothing else would say why the item is silent.
    // A sound no loaded pack holds stays quiet here.
    void ReportUnreadableSound(const CCatalogItem& item);

    // Playing.
    void ActivateItem(CCatalogItem& item, int32_t& playId, CActor* actor, const char* talkingHead);
    void PlayItem(CCatalogItem& item, int32_t& playId, CActor* actor, const char* talkingHead);
    int32_t PlayPositionedItem(const std::string& itemID, int32_t& playId, const float* source,
                               const float* listener, const float (*axes)[4], CActor* actor, float nearRadius,
                               float nearFactor);
    bool MaskRefuses(const CCatalogItem& item) const;
    // Logs the warning of its kind for a queueable or streamed item.
    static bool RefusesQueuedOrStreamed(const CCatalogItem& item, const char* queueable, const char* streamed);
    void ApplyPitch(const CCatalogItem& item, int32_t playId);
    // True when this call switched to the ducked table.
    bool Duck();
    void Unduck();
    void SendDialogStart(CCatalogItem& item, CActor* actor, const char* talkingHead);
    void SendDialogEnd(const CCatalogItem& item);
    void SendDialog(CDialogEvent& event);
    void SendSoundNotice(CSoundEvent* sound, CStreamEvent* stream, std::string_view itemID);
    void DrainQueue();
    void StopStreamItem();
    // The clearing before a catalog goes: queue, stream item, dialogue,
    // every item field.
    void ClearForUnload();
    void ClearItemFields();
    void ClearDialog();
    void UnloadCatalog(CCatalog& catalog);
    void SetTalkingHead(const char* name);
    // Room, in the kept storage that items' IDs and texts pass through, for
    // the catalog's longest.
    void KeepRoomFor(const CCatalog& catalog);
    static CDialogEvent& EmptiedDialog(CKeptObject<CDialogEvent>::CLoan& loan);

    // The live set's and the playing map's nodes come from pools made once,
    // so that reading items and playing sounds do not allocate them one by one.
    static constexpr size_t kPoolNodeSize = 32;
    using LiveSet = std::unordered_set<CCatalogItem*, std::hash<CCatalogItem*>, std::equal_to<CCatalogItem*>,
                                       TNodePoolAllocator<CCatalogItem*>>;
    using PlayingMap = std::unordered_map<int32_t, CCatalogItem*, std::hash<int32_t>, std::equal_to<int32_t>,
                                          TNodePoolAllocator<std::pair<const int32_t, CCatalogItem*>>>;
    CNodePool mLivePool{kPoolNodeSize, 1500};
    CNodePool mPlayingPool{kPoolNodeSize, 500};

    TTwoTierStringHash<CCatalogItem*> mItemHash;
    LiveSet mLiveItems{1500, std::hash<CCatalogItem*>(), std::equal_to<CCatalogItem*>(),
                       TNodePoolAllocator<CCatalogItem*>(&mLivePool)};
    PlayingMap mPlaying{500, std::hash<int32_t>(), std::equal_to<int32_t>(),
                        TNodePoolAllocator<std::pair<const int32_t, CCatalogItem*>>(&mPlayingPool)};
    std::vector<CCatalog*> mCatalogs;
    std::list<SQueueEntry> mQueue;
    bool mbQueueNeedsSorting = false;

    CCatalogItem* mpStartingItem = nullptr;
    CCatalogItem* mpStreamItem = nullptr;
    CCatalogItem* mpQueuedPlaying = nullptr;
    CCatalogItem* mpDialogItem = nullptr;
    CActor* mpDialogActor = nullptr;
    char mTalkingHead[kTalkingHeadSize] = {};

    std::vector<SDeferredNotice> mDeferredStream;
    std::vector<SDeferredNotice> mDeferredSound;
    // An ended sample's item ID while its end is told (kept storage).
    CKeptList<char> mEndedItemID;
    // The same for a stopped stream's item.
    CKeptList<char> mStoppedStreamID;
    // The dialogue event a sending fills, lent to one sending at a time.
    CKeptObject<CDialogEvent> mKeptDialog;

    SServiceWatch mWatch;
    CResourceManager* mpResMgr = nullptr;
    C3DSoundManager* mpSoundMgr = nullptr;
    CStreamManager* mpStreamMgr = nullptr;
    CGameClock* mpClock = nullptr;
    CRandom* mpRandom = nullptr;
    // The class manager's named-objects generation at which each service
    // above (in that order) was last found missing.
    uint64_t mMissed[5] = {UINT64_MAX, UINT64_MAX, UINT64_MAX, UINT64_MAX, UINT64_MAX};

    bool mbPaused = true;
    bool mbDialogAllowed = false;
    bool mbSoundAvailable = false;
    bool mbBusy = false;
    uint32_t mulGeneration = 0;
    uint32_t mulBaselineMark = 0;
    float mfDuckFactor = kDefaultDuckFactor;
    uint32_t mulSoundItemMask = 0;

    float mNormal[kCatalogCategoryCount] = {1.0f, 1.0f, 1.0f, 1.0f};
    float mMuted[kCatalogCategoryCount] = {0.0f, 0.0f, 0.0f, 0.0f};
    float mDucked[kCatalogCategoryCount] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float* mpActiveTable = mNormal;

    std::vector<SPitchRange> mPitchRanges;

    PFNCatalogHook pfnBefore = nullptr;
    PFNCatalogHook pfnAfter = nullptr;
};
