#include "motion/ThrustMaster.h"

#include <algorithm>
#include <functional>

#include "core/MemoryManager.h"
#include "craft/Craft.h"
#include "motion/FlightModel.h"
#include "particles/VaporTrail.h"

namespace {
constexpr size_t kPrefetchAhead = 4;
}  // namespace

CThrustMaster::CThrustMaster()
{
    CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
    if (db) {
        if (db->AddLifecycleSink(CCraft::kClassID, this) == 0) mpSinkDatabase = db;
        // Without the trail class in the database no trail is ever tracked.
        if (db->AddLifecycleSink(CVaporTrail::kClassID, &mTrailRedirector) == 0) {
            mTrailRedirector.SetTarget(this);
            mTrailRedirector.SetDatabase(db);
        }
    }
    RaiseActivation();
}

CThrustMaster::~CThrustMaster()
{
    mTrails.clear();
    // A database that is no longer the installed one has been deleted with
    // its registrations; it is not asked.
    if (mpSinkDatabase && mpSinkDatabase == CAbsGameObjectDB::GetGOD()) mpSinkDatabase->RemoveLifecycleSink(this);
    CAbsGameObjectDB* trailDatabase = mTrailRedirector.GetDatabase();
    if (mTrailRedirector.GetTarget() && trailDatabase && trailDatabase == CAbsGameObjectDB::GetGOD() &&
        trailDatabase->RemoveLifecycleSink(&mTrailRedirector) == 0) {
        mTrailRedirector.SetTarget(nullptr);
        mTrailRedirector.SetDatabase(nullptr);
    }
}

CPropertyNameSet& CThrustMaster::GetBuiltinPropertyNames() { return msBuiltinNames; }

int32_t CThrustMaster::Update(float, float)
{
    const size_t count = mTrails.size();
    for (size_t i = 0; i < count; ++i) {
        // The crafts and trails lie all over the heap: those a few entries
        // on are fetched while this one is set.
        if (i + kPrefetchAhead < count) {
            __builtin_prefetch(mTrails[i + kPrefetchAhead].first);
            __builtin_prefetch(mTrails[i + kPrefetchAhead].second.pTrail);
        }
        auto& [craft, record] = mTrails[i];
        CFlightModel* model = craft->GetFlightModel();
        if (!model) continue;
        const float speed = model->GetSpeed();
        if (!record.bInitialised) {
            record.fBaseIntensity = record.pTrail->GetIntensity();
            record.bInitialised = true;
        }
        record.pTrail->SetIntensity(speed * record.fBaseIntensity);
    }
    return 0;
}

size_t CThrustMaster::CountTrails(const CCraft* craft) const
{
    return size_t(std::count_if(mTrails.begin(), mTrails.end(), [craft](const SEntry& entry) { return entry.first == craft; }));
}

void CThrustMaster::Insert(CCraft* craft, CVaporTrail* trail)
{
    // After the craft's entries: a craft's trails keep their order.
    const auto at = std::upper_bound(mTrails.begin(), mTrails.end(), craft,
                                     [](const CCraft* value, const SEntry& entry) { return std::less<const CCraft*>()(value, entry.first); });
    const size_t index = size_t(at - mTrails.begin());
    if (mTrails.size() == mTrails.capacity()) {
        CBinsOffScope binsOff;
        mTrails.reserve(std::max<size_t>(16, 2 * mTrails.capacity()));
    }
    mTrails.insert(mTrails.begin() + std::ptrdiff_t(index), SEntry{craft, STrailRecord{false, 0.0f, trail}});
}

bool CThrustMaster::HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source)
{
    if (source == &mTrailRedirector) {
        OnTrailEvent(event);
        return true;
    }
    if (event.ucKind != CGOBLifecycleEvent::kDestroyed) return true;
    // Every entry of the craft goes, also those of trails that have left it
    // since: none may outlive its craft.
    if (auto* craft = dynamic_cast<CCraft*>(event.pObject))
        std::erase_if(mTrails, [craft](const SEntry& entry) { return entry.first == craft; });
    return true;
}

void CThrustMaster::OnTrailEvent(const CGOBLifecycleEvent& event)
{
    auto* trail = dynamic_cast<CVaporTrail*>(event.pObject);
    if (!trail) return;
    if (event.ucKind == CGOBLifecycleEvent::kDestroyed) {
        for (auto it = mTrails.begin(); it != mTrails.end(); ++it) {
            if (it->second.pTrail == trail) {
                mTrails.erase(it);
                return;
            }
        }
    } else if (event.ucKind == CGOBLifecycleEvent::kAdded) {
        CGameObject* top = trail;
        while (CGameObject* parent = top->GetParent()) top = parent;
        if (auto* craft = dynamic_cast<CCraft*>(top)) Insert(craft, trail);
    }
}
