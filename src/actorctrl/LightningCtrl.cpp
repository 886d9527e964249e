#include "actorctrl/LightningCtrl.h"

#include <algorithm>
#include <string>

#include "core/ClassManager.h"

CLightningCtrl::CLightningCtrl() { msInstance = this; }

CLightningCtrl::~CLightningCtrl()
{
    DestroyAllLightning();
    // GetInstance never answers a freed controller.
    if (msInstance == this) msInstance = nullptr;
}

void CLightningCtrl::Cleanup()
{
    CController::Cleanup();
    DestroyAllLightning();
}

void CLightningCtrl::Join(CLightning* bolt)
{
    bolt->CLightningSource::AddSink(this);
    mActive.insert(bolt);
}

CLightning* CLightningCtrl::AcquireLightning()
{
    for (CLightning* bolt : mPool) {
        if (bolt->GetHideCount() == 0) continue;
        bolt->SetHidden(false);
        Join(bolt);
        return bolt;
    }
    return MakeBolt();
}

CLightning* CLightningCtrl::MakeBolt()
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    CLightning* bolt = CreateObjectAs<CLightning>(CLightning::kClassID);
    if (!bolt) return nullptr;
    bolt->SetName(std::to_string(bolt->GetNetID()));
    if (!database || database->AddObject(bolt, nullptr) != 0) {
        delete bolt;
        return nullptr;
    }
    // The lifecycle event has put it in both sets.
    return bolt;
}

void CLightningCtrl::PrepareBolts(size_t count, int16_t resolution)
{
    count = std::min(count, kMaxPreparedBolts);
    mFinished.reserve(count);
    mDoomed.reserve(count);
    // Bounded by the count also when the pool does not hear of its bolts.
    for (size_t made = 0; made < count && mPool.size() < count; ++made) {
        CLightning* bolt = MakeBolt();
        if (!bolt) return;
        bolt->SetResolution(resolution);
        bolt->RebuildMesh();
        // Idle, as one whose life has run out.
        bolt->SetHidden(true);
        bolt->CLightningSource::RemoveSink(this);
        mActive.erase(bolt);
    }
}

void CLightningCtrl::DestroyAllLightning()
{
    // Without a database the bolts went with it: nothing of them is read.
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (database && !mPool.empty()) {
        mbDestroyingAll = true;
        mDoomed.clear();
        for (CLightning* bolt : mPool) mDoomed.push_back(bolt->GetNetID());
        for (uint32_t netID : mDoomed) database->DestroyObjectByNetID(netID);
        mDoomed.clear();
        mbDestroyingAll = false;
    }
    mPool.clear();
    mActive.clear();
}

int32_t CLightningCtrl::Update(float, float gameMs)
{
    if (mActive.empty()) return 0;
    mFinished.clear();
    for (CLightning* bolt : mActive)
        if (!bolt->GenerateBolt(gameMs)) mFinished.push_back(bolt);
    for (CLightning* bolt : mFinished) {
        bolt->SetHidden(true);
        bolt->CLightningSource::RemoveSink(this);
        mActive.erase(bolt);
    }
    mFinished.clear();
    return 0;
}

bool CLightningCtrl::HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource*)
{
    auto* bolt = dynamic_cast<CLightning*>(event.pObject);
    if (!bolt) return true;
    if (event.ucKind == CGOBLifecycleEvent::kAdded) {
        Join(bolt);
        mPool.insert(bolt);
    } else if (event.ucKind == CGOBLifecycleEvent::kDestroyed) {
        bolt->CLightningSource::RemoveSink(this);
        mActive.erase(bolt);
        if (!mbDestroyingAll) mPool.erase(bolt);
    }
    return true;
}

bool CLightningCtrl::HandleEvent(CPanelDrawEvent& event, CPanelDrawSource* source)
{
    if (event.phase != kPanelDrawBefore) return true;
    for (CLightning* bolt : mActive) bolt->HandlePanelDraw(event, source);
    return true;
}

bool CLightningCtrl::HandleEvent(CLightningEvent& event, CLightningSource*)
{
    CLightningSource::SendEvent(event);
    return true;
}
