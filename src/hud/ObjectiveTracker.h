#pragma once
// CObjectiveTracker keeps, on a HUD page, one target-tracker widget for each
// mission objective it was handed, with models chosen by whether the
// objective is on the craft's side and gauges from the page's "tt_"
// properties. Like the radar tracker it is no game object: the widgets are
// the page's children in the database, destroyed by Net ID.
//
// Adding an objective happens in play, so the tracker makes a few widgets
// with their gauges for each side's models as the page loads and takes one
// as an objective is added; only when those are used up is one made then.
// A widget made ahead gives back the Net IDs its objects took and takes
// them again when it is used, so every object has the number, the name and
// the place it would have had if made in play.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "god/ObjectStock.h"
#include "hud/TrackerPlacement.h"

class CActor;
class CCraft;
class CGameObject;
class CPage;
class CPropertySet;
class CTargetManager;
class CTargetTracker;

class CObjectiveTracker {
public:
    CObjectiveTracker(CCraft* craft, CPage* page);
    CObjectiveTracker(const CObjectiveTracker&) = delete;
    CObjectiveTracker& operator=(const CObjectiveTracker&) = delete;
    // Destroys every tracker widget.
    ~CObjectiveTracker();

    // 0; nothing for null or an object tracked already.
    int32_t AddObjective(CActor* object);
    // 0; destroys the object's tracker, nothing when it has none.
    int32_t RemoveObjective(const CGameObject* object);
    // Drops the entry of a widget destroyed elsewhere (not while the
    // objective tracker destroys its own).
    void ForgetWidget(const CGameObject* widget);
    // Brings the craft's world transform up to date.
    void Update();
    // As the mission's load ends: the database keeps entries for the names
    // the ready widgets and their gauges take (long ones).
    void PrepareForPlay();

    // --- Inspection ---
    size_t GetObjectiveCount() const { return mTrackers.size(); }
    CTargetTracker* FindTracker(const CGameObject* object) const;
    CPropertySet* GetTrackerProperties() const { return mpTrackerProperties.get(); }
    // The widgets made ahead and not yet taken, for objectives on the
    // craft's side or not.
    size_t GetReadyCount(bool sameSide) const;
    size_t GetReadyTotal() const { return mReady[0].GetCount() + mReady[1].GetCount(); }

    static constexpr const char* kTrackerPrefix = "otrack";
    // Widgets made ahead for each side's models: the objectives a mission
    // shows at once.
    static constexpr size_t kReadyPerSide = 4;

private:
    struct STracked {
        const CGameObject* pObject = nullptr;
        CTargetTracker* pWidget = nullptr;
        uint32_t ulNetID = 0;
    };
    // Both sides show the same models: any ready widget serves.
    bool OneModelPair() const;
    void CreateTracker(CActor* object);
    // A nameless widget with its models' names, depth and gauges, not yet
    // on the page; null when none can be made.
    CTargetTracker* MakeWidget(bool sameSide);
    // A widget made ahead for that side, its objects numbered as if made
    // now; null when none is left.
    CTargetTracker* TakeReady(bool sameSide);
    std::vector<STracked>::const_iterator FindEntry(const CGameObject* object) const;

    std::string mstrTargetModel;
    std::string mstrArrowModel;
    std::string mstrFriendlyTargetModel;
    std::string mstrFriendlyArrowModel;
    std::string mstrHostileTargetModel;
    std::string mstrHostileArrowModel;
    trackerplacement::CKeptModels mKeptModels;
    CCraft* mpCraft = nullptr;
    CTargetManager* mpTargetManager = nullptr;
    CPage* mpPage = nullptr;
    bool mbBusy = false;
    std::unique_ptr<CPropertySet> mpTrackerProperties;
    float mfRelativeDepth = 0.0f;
    float mfDepth = 0.0f;
    // In the order the objectives came.
    std::vector<STracked> mTrackers;
    // Widgets made ahead for objectives not on the craft's side [0] and on
    // it [1] (all in [0] when both sides show the same models), and the
    // panel their gauges were sized for.
    CObjectStock mReady[2];
    int32_t mlReadyPanelWidth = 0;
    int32_t mlReadyPanelHeight = 0;
    // The names the ready widgets and their gauges take, and the longest.
    size_t mReadyNames = 0;
    size_t mLongestReadyName = 0;

    static uint32_t msCounter;
};
