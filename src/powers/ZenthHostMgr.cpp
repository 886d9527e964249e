#include "powers/ZenthHostMgr.h"

#include <algorithm>

#include "powers/ZenthHost.h"

int32_t CZenthHostMgr::Execute(float realMs, float gameMs)
{
    if (!(gameMs > 0.0f)) return 0;
    const float realSeconds = realMs * 0.001f;
    const float gameSeconds = gameMs * 0.001f;
    mbInFrame = true;
    for (mNext = 0; mNext < mHosts.size();) mHosts[mNext++]->Update(realSeconds, gameSeconds);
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
    if (mbInFrame && index < mNext) --mNext;
    return 0;
}

bool CZenthHostMgr::HasHost(CZenthHost* host) const
{
    return std::binary_search(mHosts.begin(), mHosts.end(), host);
}
