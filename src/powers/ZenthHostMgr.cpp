#include "powers/ZenthHostMgr.h"

#include <algorithm>

#include "actorctrl/GlobalGlueCtrl.h"
#include "actorctrl/HiddenObjectManager.h"
#include "core/ClassManager.h"
#include "god/AbsGameObjectDB.h"
#include "particles/ParticleCtrl.h"
#include "powers/ZenthHost.h"

int32_t CZenthHostMgr::Execute(float realMs, float gameMs)
{
    if (!(gameMs > 0.0f)) return 0;
    const float realSeconds = realMs * 0.001f;
    const float gameSeconds = gameMs * 0.001f;
    mbInFrame = true;
    // The walk keeps its place and the array in registers, and reloads
    // them only after a host came or went: the place is written for
    // AddHost and RemoveHost to move, never read back otherwise.
    uint32_t changes = mChanges;
    CZenthHost* const* hosts = mHosts.data();
    size_t count = mHosts.size();
    for (size_t index = 0; index < count; ++index) {
        mNext = index + 1;
        hosts[index]->Update(realSeconds, gameSeconds);
        if (mChanges != changes) {
            changes = mChanges;
            hosts = mHosts.data();
            count = mHosts.size();
            index = mNext - 1;  // wraps to the start when mNext is 0
        }
    }
    mbInFrame = false;
    return 0;
}

int32_t CZenthHostMgr::AddHost(CZenthHost* host)
{
    if (!host) return 0;
    const auto at = std::lower_bound(mHosts.begin(), mHosts.end(), host);
    if (at != mHosts.end() && *at == host) return 0;
    const size_t index = static_cast<size_t>(at - mHosts.begin());
    mHosts.insert(at, host);
    ++mChanges;
    // One made before the walk's place waits for the next frame.
    if (mbInFrame && index < mNext) ++mNext;
    return 0;
}

int32_t CZenthHostMgr::RemoveHost(CZenthHost* host)
{
    const auto at = std::lower_bound(mHosts.begin(), mHosts.end(), host);
    if (at == mHosts.end() || *at != host) return 0;
    const size_t index = static_cast<size_t>(at - mHosts.begin());
    mHosts.erase(at);
    ++mChanges;
    if (mbInFrame && index < mNext) --mNext;
    return 0;
}

bool CZenthHostMgr::HasHost(CZenthHost* host) const
{
    return std::binary_search(mHosts.begin(), mHosts.end(), host);
}

void CZenthHostMgr::PrepareForPlay()
{
    CZenthPower::SRoom room;
    for (CZenthHost* host : mHosts) host->PrepareForPlay(room);
    if (room.glued != 0)
        if (auto* glue = FindNamedObject<CGlobalGlueCtrl>("GlobalGlueCtrl"))
            glue->ReserveEntries(room.glued);
    if (room.hidden != 0)
        if (auto* hidden = FindNamedObject<CHiddenObjectManager>("HiddenObjectMgr"))
            hidden->ReserveEntries(room.hidden);
    if (room.particleSystems != 0) {
        CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
        auto* particles =
            database ? dynamic_cast<CParticleCtrl*>(database->FindObjectByName("_ParticleCtrl")) : nullptr;
        if (particles) particles->ReserveSystems(room.particleSystems);
    }
}

void CZenthHostMgr::ReleaseStocks()
{
    for (CZenthHost* host : mHosts) host->ReleaseStocks();
}
