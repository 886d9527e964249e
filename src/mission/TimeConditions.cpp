#include "mission/TimeConditions.h"

#include "core/ClassManager.h"
#include "core/GameClock.h"
#include "core/NamedObjectCache.h"
#include "core/Random.h"
#include "core/Utilities.h"
#include "gameflow/MissionPlayerInfo.h"
#include "media/catalog/CatalogManager.h"

namespace {

namespace {
// Made with the program rather than at its first use in play.
CNamedObjectCache<CGameClock> gSecondsClock("GameClock");
}  // namespace
// The game time in seconds; 0 without a clock.
float GameSeconds()
{
    CNamedObjectCache<CGameClock>& clock = gSecondsClock;
    CGameClock* gameClock = clock.Get();
    return gameClock ? gameClock->GetGameTime() * 0.001f : 0.0f;
}

// A draw of "Random" as a fraction of 2^32.
float RandomFraction(CRandom& random)
{
    return random.NextUnit();
}

}  // namespace

// --- COnMissionTimer ---

COnMissionTimer::~COnMissionTimer()
{
    LeaveManager();
}

void COnMissionTimer::SetTimerName(const std::string& name)
{
    mTimerName = NormalizedKey(name);
}

void COnMissionTimer::DrawInterval()
{
    if (mInterval != 0.0f) return;
    if (CRandom* random = FindNamedObject<CRandom>("Random")) {
        const float sign = RandomFraction(*random) < 0.5f ? -1.0f : 1.0f;
        mInterval = mTime + mVariance * (sign * RandomFraction(*random));
    } else {
        mInterval = mTime;
    }
    mLastTime = GameSeconds();
}

void COnMissionTimer::LeaveManager()
{
    // Only the manager still registered is asked.
    if (mpManager && mpManager == FindNamedObject<CMissionMgrTask>("MissionMgrTask"))
        static_cast<CMissionTimerSource*>(mpManager)->RemoveSink(this);
    mpManager = nullptr;
}

int32_t COnMissionTimer::Start()
{
    DrawInterval();
    LeaveManager();
    mpManager = FindNamedObject<CMissionMgrTask>("MissionMgrTask");
    if (mpManager) static_cast<CMissionTimerSource*>(mpManager)->AddSink(this);
    return CMissionCondition::Start();
}

int32_t COnMissionTimer::Stop()
{
    LeaveManager();
    return CMissionCondition::Stop();
}

bool COnMissionTimer::HandleEvent(CMissionTimerEvent& event, CMissionTimerSource*)
{
    if (event.timerName != mTimerName) return true;
    switch (event.action) {
    case CMissionTimerEvent::kStart:
        mTimerRunning = 1;
        mLastTime = GameSeconds();
        break;
    case CMissionTimerEvent::kStop: mTimerRunning = 0; break;
    case CMissionTimerEvent::kReset:
        mTimerRunning = 1;
        mLastTime = GameSeconds();
        mElapsed = 0.0f;
        break;
    default: break;
    }
    return true;
}

int32_t COnMissionTimer::Poll()
{
    if (!mTimerRunning) return 0;
    const float now = GameSeconds();
    if (now < mLastTime) {
        // The game clock was reset: only re-based.
        mLastTime = now;
        return 0;
    }
    mElapsed += now - mLastTime;
    mLastTime = now;
    if (mElapsed <= mInterval) return 0;
    mElapsed = 0.0f;
    mInterval = 0.0f;
    DrawInterval();
    Trigger();
    return 1;
}

// --- COnMissionClock ---

int32_t COnMissionClock::Poll()
{
    if (!(mTime <= GameSeconds())) return 0;
    Trigger();
    return 1;
}

// --- COnMissionLoad ---

int32_t COnMissionLoad::AddAction(CMissionAction* action)
{
    if (!action) return 1;
    auto* manager = FindNamedObject<CMissionMgrTask>("MissionMgrTask");
    auto* info = FindNamedObject<CMissionPlayerInfo>("MissionPlayerInfo");
    bool rollWon = GetExecutePercentage() == 100;
    if (!rollWon) {
        // As a trigger rolls: 0 to 99, kept to its low 8 bits.
        if (CRandom* random = FindNamedObject<CRandom>("Random")) {
            const uint8_t roll = static_cast<uint8_t>(static_cast<int32_t>(100.0f * RandomFraction(*random)) & 0xFF);
            rollWon = GetExecutePercentage() >= roll;
        }
    }
    if (info && manager) {
        const uint32_t players = info->GetNumPlayers();
        const uint8_t validity = GetNumPlayerValidity();
        const bool playersPass = validity == 1 ? players < 2 : validity == 2 ? players >= 2 : true;
        if (playersPass && IsEnabled() && rollWon) {
            manager->AddMissionLoadAction(action);
            return 0;
        }
    }
    // Kept: it runs only if the condition is fired by name.
    const int32_t result = CMissionCondition::AddAction(action);
    return result == kDuplicateAction ? 0 : result;
}

// --- COnItemEnd ---

COnItemEnd::~COnItemEnd()
{
    LeaveCatalogs();
}

void COnItemEnd::LeaveCatalogs()
{
    if (mpCatalogs && mpCatalogs == FindNamedObject<CCatalogManager>("CatalogMgr"))
        mpCatalogs->GetSoundItemSource().RemoveSink(this);
    mpCatalogs = nullptr;
}

int32_t COnItemEnd::Start()
{
    LeaveCatalogs();
    mpCatalogs = FindNamedObject<CCatalogManager>("CatalogMgr");
    if (mpCatalogs) mpCatalogs->GetSoundItemSource().AddSink(this);
    return CMissionCondition::Start();
}

int32_t COnItemEnd::Stop()
{
    LeaveCatalogs();
    return CMissionCondition::Stop();
}

bool COnItemEnd::HandleEvent(CCatalogMgrSoundEvent& event, CCatalogMgrSoundEventSource*)
{
    int32_t id = 0;
    uint8_t kind = 0;
    if (event.mpSoundEvent) {
        id = event.mpSoundEvent->mlPlayID;
        kind = event.mpSoundEvent->mucKind;
    } else if (event.mpStreamEvent) {
        id = kStreamPlay;
        kind = event.mpStreamEvent->mucKind;
    } else {
        return true;
    }
    // A play handle of 0 cannot be told from "no play followed": such a
    // play is never followed, and its end triggers nothing.
    if (id == kNoPlay) return true;
    if (mPlay == kNoPlay && kind == kSoundEventPlaying) {
        if (event.mItemID == mItem) mPlay = id;
    } else if (kind == kSoundEventStopped && id == mPlay) {
        mPlay = kNoPlay;
        if (IsRunning()) Trigger();
    }
    return true;
}
