#pragma once
// CThrustMaster makes the vapor trails of crafts follow their engines: each
// frame it sets the intensity of every trail hanging under a craft to the
// trail's configured intensity scaled by the craft's throttle. It is bound
// to no actor and counts as active from its creation. A trail is taken on
// when the database adds it while its topmost ancestor is a craft (a trail
// attached later is never driven); its configured intensity is read on the
// first frame its craft has a flight model. Entries go with their trail or
// their craft.
#include <cstdint>
#include <vector>

#include "god/AbsGameObjectDB.h"
#include "god/Controller.h"
#include "god/GameObjectClass.h"

class CCraft;
class CVaporTrail;

class CThrustMaster : public CController, public CGOBLifecycleSink {
public:
    static constexpr uint32_t kClassID = 21039;

    struct STrailRecord {
        bool bInitialised = false;    // the base has been read
        float fBaseIntensity = 0.0f;  // the trail's intensity at full throttle
        CVaporTrail* pTrail = nullptr;
    };
    // A trail and its craft.
    struct SEntry {
        CCraft* first = nullptr;
        STrailRecord second;
    };
    // Ordered by craft, the entries of one craft in their order of
    // insertion. A flat array, walked every frame: a tree's nodes lie over
    // the heap and cost a miss each at hundreds of crafts.
    using TrailTable = std::vector<SEntry>;

    // Joins the crafts' and the trails' lifecycle events of the installed
    // database.
    CThrustMaster();
    // Leaves them while that database is still the installed one.
    ~CThrustMaster() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CController::IsKindOf(classID); }

    // No names of its own: the set stays empty.
    CPropertyNameSet& GetBuiltinPropertyNames() override;

    // Scales each trail by its craft's throttle; crafts without a flight
    // model are skipped. 0. At the controllers' default priority, 250.
    int32_t Update(float realMs, float gameMs) override;
    uint32_t GetCaps() override { return kCapsFrameUpdate; }

    // Crafts' events come straight in, trails' through the redirector.
    // Always true.
    bool HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source) override;

    const TrailTable& GetTrailTable() const { return mTrails; }
    // The entries of one craft.
    size_t CountTrails(const CCraft* craft) const;

private:
    void OnTrailEvent(const CGOBLifecycleEvent& event);
    // The table's growth never takes memory from the per-mission bins: the
    // table outlives the missions.
    void Insert(CCraft* craft, CVaporTrail* trail);

    TrailTable mTrails;
    CGOBLifecycleEventRedirector<CAbsGameObjectDB> mTrailRedirector;
    // The database whose crafts' events this controller hears.
    CAbsGameObjectDB* mpSinkDatabase = nullptr;

    static CStaticNameSet msBuiltinNames;
};
