#pragma once
// CRadarTracker keeps, on a HUD page, one target-tracker widget for every
// object the craft may see on its radar while it is active: models picked by
// the object's "radaraffiliation" as seen from the craft's side, opacity
// faded by distance. It is no game object: its widgets are the page's
// children in the database and it destroys them by Net ID. The page tells
// it (ForgetWidget) when someone else destroyed one.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Value.h"
#include "craft/TargetManager.h"
#include "god/ObjectStock.h"
#include "hud/TrackerPlacement.h"

class CCraft;
class CDestructible;
class CPage;
class CTargetTracker;

class CRadarTracker {
public:
    // Reads the page's model and "radarfade..." properties; "TargetMgr"
    // is looked up once.
    CRadarTracker(CCraft* craft, CPage* page);
    CRadarTracker(const CRadarTracker&) = delete;
    CRadarTracker& operator=(const CRadarTracker&) = delete;
    // Deactivates (its trackers go).
    ~CRadarTracker();

    void Activate() { mbActive = true; }
    // As the mission's load ends: the widgets made ahead, and the table's
    // entries, are made up to the objects the target manager lists now (the
    // page loads with the player's craft, before most of them).
    void PrepareForPlay();
    // Destroys every tracker widget, once; nothing while inactive.
    void Deactivate();
    // The per-frame pass; nothing while inactive.
    void Update();
    // Drops the entry of a widget destroyed elsewhere (not while the radar
    // destroys its own).
    void ForgetWidget(CTargetTracker* widget);

    // The objects that may be tracked: the head of the target manager's
    // list of the affiliation (1 to 4); the lists hold every entry.
    virtual STargetEntry* GetCandidates(uint8_t affiliation);
    // Not the craft or its target, shown, targetable and not AI-only, within
    // boresight distance when parented, and within the distance (0: any).
    virtual bool IsTrackable(CDestructible* object, const float* craftPosition, float maxDistanceSq);

    // --- Inspection ---
    bool IsActive() const { return mbActive; }
    // The object's tracker widget; null when it has none.
    CTargetTracker* FindTracker(const CGameObject* object) const;
    size_t GetTrackerCount() const { return mTrackers.size(); }
    float GetNearDistance() const { return mfNearDistance; }
    float GetFarDistance() const { return mfFarDistance; }
    uint8_t GetNearOpacity() const { return mbNearOpacity; }
    uint8_t GetFarOpacity() const { return mbFarOpacity; }
    // The opacity for a squared distance from the craft.
    uint8_t OpacityFor(float distanceSq) const;

    // The models a tracker shows: those the page names for friendly,
    // hostile or objective blips.
    enum EModels : uint8_t { kFriendlyModels, kHostileModels, kObjectiveModels, kModelSets };
    // The widgets made ahead for that set of models and not yet taken.
    size_t GetReadyCount(EModels models) const { return models < kModelSets ? mReady[models].GetCount() : 0; }
    size_t GetReadyTotal() const
    {
        return mReady[kFriendlyModels].GetCount() + mReady[kHostileModels].GetCount() +
               mReady[kObjectiveModels].GetCount();
    }

    // Tracker widgets are named this plus one counter shared by all radars.
    static constexpr const char* kTrackerPrefix = "ttrack";
    // Widgets made ahead for a set of models: one for each object listed as
    // the radar is made that shows them, and a few more for those that come
    // later or come back, up to a bound.
    static constexpr size_t kExtraReadyPerModels = 4;
    static constexpr size_t kMaxReadyPerModels = 32;

private:
    struct STracked {
        CTargetTracker* pWidget = nullptr;
        uint32_t ulNetID = 0;
        // The last pass that walked the object's entry.
        uint32_t uPass = 0;
    };
    using TrackerTable = std::unordered_map<const CGameObject*, STracked>;

    void AddTracker(CDestructible* object, uint32_t pass);
    // The models the object's "radaraffiliation" picks as seen from the
    // craft's side; false when it picks none.
    bool ModelsFor(CDestructible* object, EModels& models) const;
    // A widget with the set's models' names, not yet on the page; null when
    // none can be made.
    CTargetTracker* MakeWidget(EModels models, const std::string& name);
    // Makes widgets ahead for each set of models up to the objects listed
    // now that show them and a few more, within the bound.
    void FillReady();
    // Entries for the objects listed now and a few more, while nothing is
    // tracked.
    void ReserveEntries();
    // The entry goes; its node waits for the next tracker.
    void EraseEntry(TrackerTable::iterator entry);
    void UpdateTracker(CDestructible* object, const float* craftPosition, const STracked& tracked);
    // Destroys the widget through the database by its Net ID.
    void DestroyWidget(const STracked& tracked);

    std::string mstrFriendlyOnScreenModel;
    std::string mstrFriendlyOffScreenModel;
    std::string mstrHostileOnScreenModel;
    std::string mstrHostileOffScreenModel;
    std::string mstrObjectiveOnScreenModel;
    std::string mstrObjectiveOffScreenModel;
    // The six names as the values a new tracker is given, made once.
    CValue mFriendlyOnScreenValue, mFriendlyOffScreenValue, mHostileOnScreenValue, mHostileOffScreenValue,
        mObjectiveOnScreenValue, mObjectiveOffScreenValue;
    trackerplacement::CKeptModels mKeptModels;
    float mfNearDistance = 250.0f;
    float mfNearDistanceSq = 62500.0f;
    float mfFarDistance = 2000.0f;
    float mfFarDistanceSq = 4000000.0f;
    uint8_t mbNearOpacity = 255;
    uint8_t mbFarOpacity = 26;
    CCraft* mpCraft = nullptr;
    CTargetManager* mpTargetManager = nullptr;
    CPage* mpPage = nullptr;
    bool mbActive = false;
    bool mbBusy = false;
    uint32_t muPass = 0;
    TrackerTable mTrackers;
    // Entries' nodes kept for the next trackers: made for the objects the
    // target manager lists as the radar is made and as the mission's load
    // ends, and given back as
    // trackers go, so that the objects known at load are tracked in play
    // without the table allocating.
    std::vector<TrackerTable::node_type> mSpareEntries;
    std::vector<const CGameObject*> mPendingRemovals;
    // Widgets made ahead, by the models they show.
    CObjectStock mReady[kModelSets];

    static uint32_t msCounter;
};
