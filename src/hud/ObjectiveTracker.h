#pragma once
// CObjectiveTracker keeps, on a HUD page, one target-tracker widget for each
// mission objective it was handed, with models chosen by whether the
// objective is on the craft's side and gauges from the page's "tt_"
// properties. Like the radar tracker it is no game object: the widgets are
// the page's children in the database, destroyed by Net ID.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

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

    // --- Inspection ---
    size_t GetObjectiveCount() const { return mTrackers.size(); }
    CTargetTracker* FindTracker(const CGameObject* object) const;
    CPropertySet* GetTrackerProperties() const { return mpTrackerProperties.get(); }

    static constexpr const char* kTrackerPrefix = "otrack";

private:
    struct STracked {
        CTargetTracker* pWidget = nullptr;
        uint32_t ulNetID = 0;
    };
    void CreateTracker(CActor* object);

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
    std::map<const CGameObject*, STracked> mTrackers;

    static uint32_t msCounter;
};
