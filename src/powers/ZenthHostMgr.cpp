#include "powers/ZenthHostMgr.h"

#include "powers/ZenthHost.h"

int32_t CZenthHostMgr::Execute(float realMs, float gameMs)
{
    if (!(gameMs > 0.0f)) return 0;
    const float realSeconds = realMs * 0.001f;
    const float gameSeconds = gameMs * 0.001f;
    mFrameHosts.assign(mHosts.begin(), mHosts.end());
    for (CZenthHost* host : mFrameHosts)
        if (mHosts.count(host) != 0) host->Update(realSeconds, gameSeconds);
    return 0;
}

int32_t CZenthHostMgr::AddHost(CZenthHost* host)
{
    if (host) mHosts.insert(host);
    return 0;
}

int32_t CZenthHostMgr::RemoveHost(CZenthHost* host)
{
    mHosts.erase(host);
    return 0;
}
