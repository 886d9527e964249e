#include "powers/ZenthHost.h"

#include <algorithm>
#include <string>

#include "actorctrl/GlobalGlueCtrl.h"
#include "actorctrl/HiddenObjectManager.h"
#include "core/ClassManager.h"
#include "core/Factory.h"
#include "core/Log.h"
#include "core/NamedObjectCache.h"
#include "core/Utilities.h"
#include "core/ValueList.h"
#include "craft/Craft.h"
#include "engine3d/SGNode.h"
#include "god/AbsGameObjectDB.h"
#include "god/Actor.h"
#include "god/Camera.h"
#include "media/catalog/CatalogManager.h"
#include "media/sound/SoundManager.h"
#include "motion/CameraMan.h"
#include "powers/PowerEffects.h"
#include "powers/PowerSounds.h"
#include "powers/ZenthBundle.h"
#include "powers/ZenthPowerDataRes.h"
#include "storage/Resource.h"

namespace {

// Anchors larger than this get the effect's start position pushed out.
constexpr float kLargeAnchorRadius = 200.0f;

// The caches below are made with the program, not at a first use in play
// (which would have the C library record their destructors then).
namespace {
CNamedObjectCache<CHiddenObjectManager> gHiddenObjectsCache("HiddenObjectMgr");
CNamedObjectCache<CGlobalGlueCtrl> gGlueControlCache("GlobalGlueCtrl");
}  // namespace
CHiddenObjectManager* HiddenObjects() { return gHiddenObjectsCache.Get(); }

CGlobalGlueCtrl* GlueControl() { return gGlueControlCache.Get(); }


bool Shows(const CActor* effect) { return effect && !effect->IsHidden(); }

void Show(CActor* effect, bool show)
{
    if (show == Shows(effect)) return;
    effect->SetHidden(!show);
}

}  // namespace

CZenthHost::~CZenthHost()
{
    for (CZenthBundle* bundle : mRunning)
        for (auto& [key, entry] : bundle->GetTable())
            if (entry.mbActive && entry.mpPower) entry.mpPower->Deactivate(this, &entry);
    mRunning.clear();
    ReleaseZenthPowerData(mpPowerData);
    DestroyEffect(mCoalesceEffect);
    DestroyEffect(mCoalesceErrorEffect);
    for (CZenthBundle* bundle : mBundles) delete bundle;
    mBundles.clear();
    StopLoopSound();
}

void CZenthHost::Dispose(CZenthHost* host)
{
    if (!host) return;
    host->mpCraft = nullptr;
    if (host->mFrameDepth > 0) host->mbDisposed = true;
    else delete host;
}

// --- Selection ---

int32_t CZenthHost::AddSelectablePower(CZenthBundle* bundle)
{
    if (std::find(mBundles.begin(), mBundles.end(), bundle) != mBundles.end()) return 1;
    if (mBundles.size() == mBundles.capacity()) mBundles.reserve(mBundles.empty() ? 1 : mBundles.capacity() * 2);
    mBundles.push_back(bundle);
    if (bundle) bundle->SetOwner(this);
    // Room, while the craft loads, for every bundle to run and every entry
    // of their tables to be listed, so that firing a power in play does
    // not grow either list.
    if (mRunning.capacity() < mBundles.capacity()) mRunning.reserve(mBundles.capacity());
    size_t entries = 0;
    for (CZenthBundle* listed : mBundles)
        if (listed) entries += listed->GetTable().size();
    if (mRunningEntries.capacity() < entries) mRunningEntries.reserve(entries);
    NoteRunningChange();
    if (mSelected == kNoSelection) mSelected = 0;
    return 0;
}

int32_t CZenthHost::SetActivePower(uint8_t index)
{
    if (index >= mBundles.size()) return 101;
    if (!mBundles[index]) {
        mSelected = kNoSelection;
        return 1;
    }
    mSelected = index;
    return 0;
}

int32_t CZenthHost::ClearActivePower()
{
    mSelected = kNoSelection;
    return 0;
}

CZenthBundle* CZenthHost::GetSelectedBundle() const
{
    return mSelected < mBundles.size() ? mBundles[mSelected] : nullptr;
}

// --- Firing ---

int32_t CZenthHost::ActivatePower(float level)
{
    CZenthBundle* bundle = GetSelectedBundle();
    if (!bundle) return 1;
    ++mFrameDepth;
    const int32_t result = bundle->ActivateByLevel(this, level);
    if (LeaveCall()) return result;
    if (result == 0) AddRunning(bundle);
    return result;
}

int32_t CZenthHost::StartCoalesceEffect()
{
    if (Shows(FindEffect(mCoalesceEffect))) return Refuse();
    CZenthBundle* bundle = GetSelectedBundle();
    if (!bundle) return Refuse();
    if (bundle->GetCoalesceClassID() == 0 && mCoalesceClassID == 0) return Refuse();
    if (mfMeditationTime > 0.0f) return Refuse();
    if (!bundle->CanActivate(this)) return Refuse();
    StopIfShowing(mCoalesceErrorEffect);
    CActor* effect = PrepareEffect(mCoalesceEffect, bundle->GetCoalesceClassID(), mCoalesceClassID);
    if (!effect) return 1;
    mbCoalescing = 1;
    mfCoalesceTime = 0.0f;
    CActor* anchor = mpCraft;
    if (bundle->GetCoalesceType() != CZenthBundle::kCoalesceAtOwner)
        anchor = mpCraft ? dynamic_cast<CActor*>(mpCraft->GetTarget()) : nullptr;
    StartEffect(effect, anchor);
    PlayStartSounds();
    return 0;
}

int32_t CZenthHost::Refuse()
{
    if (mSelected == kNoSelection) return 1;
    if (StopIfShowing(mCoalesceErrorEffect)) {
        mbCoalesceError = 1;
        mfCoalesceErrorTime = 0.0f;
    }
    CZenthBundle* bundle = GetSelectedBundle();
    CActor* effect =
        PrepareEffect(mCoalesceErrorEffect, bundle ? bundle->GetCoalesceErrorClassID() : 0, mCoalesceErrorClassID);
    if (effect) {
        mbCoalesceError = 1;
        mfCoalesceErrorTime = 0.0f;
        StartEffect(effect, mpCraft);
    }
    PlayErrorSound();
    return 1;
}

int32_t CZenthHost::EndCoalesceEffect()
{
    StopLoopSound();
    CActor* effect = FindEffect(mCoalesceEffect);
    if (!effect) return 0;
    StopEffect(effect);
    CZenthBundle* bundle = GetSelectedBundle();
    if (!bundle) return 0;
    if (mfMeditationTime > 0.0f || !bundle->CanActivate(this)) return 0;
    const float chargeTime = mfCoalesceTime;
    mfCoalesceTime = 0.0f;
    mbCoalescing = 0;
    ++mFrameDepth;
    const int32_t result = bundle->ActivateByCoalesceTime(this, chargeTime);
    if (LeaveCall() || result != 0) return result;
    AddRunning(bundle);
    return 0;
}

bool CZenthHost::IsRunning(const CZenthBundle* bundle) const
{
    return std::binary_search(mRunning.begin(), mRunning.end(), bundle);
}

void CZenthHost::AddRunning(CZenthBundle* bundle)
{
    const auto at = std::lower_bound(mRunning.begin(), mRunning.end(), bundle);
    if (at != mRunning.end() && *at == bundle) return;
    const size_t index = static_cast<size_t>(at - mRunning.begin());
    mRunning.insert(at, bundle);
    NoteRunningChange();
    if (mbWalkingRunning && index < mRunningNext) ++mRunningNext;
}

void CZenthHost::UpdateRunning(float realSeconds, float gameSeconds)
{
    if (mListedVersion != mRunningVersion && !ListRunningEntries()) {
        WalkRunningTables(0, nullptr, false, false, realSeconds, gameSeconds);
        return;
    }
    // The listed entries in the tables' order, while no power changes a
    // table or fires a bundle: from such a change on, the tables' own walk
    // takes over at the bundle's place, as the list may hold an entry that
    // is gone. Until then nothing reads the walk's place.
    const uint32_t version = mRunningVersion;
    bool anyRunning = false;
    bool ended = false;  // an entry or a bundle: the list is made again
    for (const SRunningEntry& running : mRunningEntries) {
        const bool runs = running.power->Update(this, running.entry, realSeconds, gameSeconds);
        // Its craft went: the host is deleted as the frame ends.
        if (mbDisposed) return;
        if (mRunningVersion != version) {
            // Only the entry's address goes on: the power may have
            // replaced it.
            const auto at = std::lower_bound(mRunning.begin(), mRunning.end(), running.bundle);
            WalkRunningTables(static_cast<size_t>(at - mRunning.begin()), running.entry, runs, anyRunning || runs,
                              realSeconds, gameSeconds);
            return;
        }
        anyRunning |= runs;
        if (!runs) {
            running.entry->mbActive = 0;
            ended = true;
        }
        if (!running.lastOfBundle) continue;
        if (!anyRunning) {
            mRunning.erase(std::lower_bound(mRunning.begin(), mRunning.end(), running.bundle));
            ended = true;
        }
        anyRunning = false;
    }
    if (ended) NoteRunningChange();
}

void CZenthHost::AfterSoleRunning(const SRunningEntry& sole, bool runs, float realSeconds, float gameSeconds)
{
    if (mpSoleRunning != &sole) {
        // Only the entry's address goes on: the power may have replaced it.
        const auto at = std::lower_bound(mRunning.begin(), mRunning.end(), sole.bundle);
        WalkRunningTables(static_cast<size_t>(at - mRunning.begin()), sole.entry, runs, runs, realSeconds,
                          gameSeconds);
        return;
    }
    // It ended, and with it its bundle, the only one running.
    sole.entry->mbActive = 0;
    mRunning.clear();
    NoteRunningChange();
}

namespace {

// The table's place past the entry at that address, the entry marked
// ended unless it runs on; the table's end when no entry sits there any
// more. Only addresses are compared: the entry may be gone.
CZenthBundle::Table::iterator PastEntry(CZenthBundle::Table& table, const ZenthPowerEntry* entry, bool runs)
{
    for (auto it = table.begin(); it != table.end(); ++it) {
        if (&it->second != entry) continue;
        if (!runs) it->second.mbActive = 0;
        return ++it;
    }
    return table.end();
}

}  // namespace

void CZenthHost::WalkRunningTables(size_t index, const ZenthPowerEntry* after, bool afterRuns, bool anyRunning,
                                   float realSeconds, float gameSeconds)
{
    mbWalkingRunning = true;
    // As the host manager's walk: the place stays in a register, written
    // for AddRunning to move and read back only after a change.
    uint32_t version = mRunningVersion;
    for (; index < mRunning.size(); ++index, anyRunning = false) {
        mRunningNext = index + 1;
        CZenthBundle::Table& table = mRunning[index]->GetTable();
        auto it = after ? PastEntry(table, after, afterRuns) : table.begin();
        after = nullptr;
        while (it != table.end()) {
            ZenthPowerEntry& entry = it->second;
            if (!entry.mbActive || !entry.mpPower) {
                ++it;
                continue;
            }
            const bool runs = entry.mpPower->Update(this, &entry, realSeconds, gameSeconds);
            if (mbDisposed) {
                mbWalkingRunning = false;
                return;
            }
            anyRunning |= runs;
            if (mRunningVersion == version) {
                if (!runs) entry.mbActive = 0;
                ++it;
                continue;
            }
            // The bundle sits at the walk's place, wherever that moved;
            // the entry is found again by its address, if still there.
            version = mRunningVersion;
            index = mRunningNext - 1;
            it = PastEntry(table, &entry, runs);
        }
        if (!anyRunning) mRunning.erase(mRunning.begin() + static_cast<std::ptrdiff_t>(index--));
    }
    mbWalkingRunning = false;
}

bool CZenthHost::ListRunningEntries()
{
    mpSoleRunning = nullptr;
    mRunningEntries.clear();
    for (CZenthBundle* bundle : mRunning) {
        const size_t first = mRunningEntries.size();
        for (auto& [key, entry] : bundle->GetTable())
            if (entry.mbActive && entry.mpPower) mRunningEntries.push_back({&entry, entry.mpPower, bundle, false});
        if (mRunningEntries.size() == first) {
            // Leaves at its turn in the tables' walk.
            mListedVersion = mRunningVersion - 1;
            return false;
        }
        mRunningEntries.back().lastOfBundle = true;
    }
    mListedVersion = mRunningVersion;
    mpSoleRunning = mRunningEntries.size() == 1 ? mRunningEntries.data() : nullptr;
    return true;
}

void CZenthHost::EndCoalesceError()
{
    StopIfShowing(mCoalesceErrorEffect);
    mbCoalesceError = 0;
    mfCoalesceErrorTime = 0.0f;
}

int32_t CZenthHost::DeactivateAllPowers()
{
    for (CZenthBundle* bundle : mBundles) {
        if (!bundle) continue;
        for (auto& [key, entry] : bundle->GetTable())
            if (entry.mbActive && entry.mpPower) entry.mpPower->Deactivate(this, &entry);
    }
    return 0;
}

// --- Settings ---

int32_t CZenthHost::SetZenthData(const std::string& name) { return LoadZenthPowerData(mpPowerData, name); }

std::string CZenthHost::GetPowerDataName() const
{
    const std::string* name = mpPowerData ? mpPowerData->GetName() : nullptr;
    return name ? *name : std::string("NULL");
}

int32_t CZenthHost::SetCoalesceClass(const std::string& className)
{
    mCoalesceClassID = FindEffectClassID(className);
    return mCoalesceClassID != 0 ? 0 : 1;
}

int32_t CZenthHost::SetCoalesceErrorClass(const std::string& className)
{
    mCoalesceErrorClassID = FindEffectClassID(className);
    return mCoalesceErrorClassID != 0 ? 0 : 1;
}

int32_t CZenthHost::SetCoalesceErrorDuration(float seconds)
{
    mfCoalesceErrorDuration = seconds;
    return 0;
}

int32_t CZenthHost::SetCoalesceSounds(const std::string& items)
{
    mCoalesceSounds = items;
    mCoalesceSoundItems = SplitPowerSounds(items);
    return 0;
}

int32_t CZenthHost::SetMeditationCompleteSound(const std::string& item)
{
    mMeditationCompleteSound = item;
    return 0;
}

// --- Effect objects ---

CActor* CZenthHost::GetCoalesceEffect() const { return FindEffect(mCoalesceEffect); }

CActor* CZenthHost::GetCoalesceErrorEffect() const { return FindEffect(mCoalesceErrorEffect); }

CActor* CZenthHost::FindEffect(SEffect& effect) const
{
    CActor* actor = FindPowerEffect(effect.netID);
    if (!actor) effect = SEffect();
    return actor;
}

CActor* CZenthHost::PrepareEffect(SEffect& effect, uint32_t bundleClassID, uint32_t hostClassID)
{
    CActor* actor = FindEffect(effect);
    const uint32_t wanted = bundleClassID != 0 ? bundleClassID : hostClassID;
    if (actor && wanted != effect.classID) {
        DestroyEffect(effect);
        actor = nullptr;
    }
    if (actor) return actor;
    CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
    CClassManager* manager = GetClassManager();
    if (!db || !manager) return nullptr;
    CZOVObject* object = nullptr;
    uint32_t tried = 0;
    if (bundleClassID != 0) object = MakeEffectObject(tried = bundleClassID);
    if (!object && hostClassID != 0) object = MakeEffectObject(tried = hostClassID);
    if (!object) return nullptr;
    actor = dynamic_cast<CActor*>(object);
    if (!actor) {
        // Only an actor can be placed, shown and glued.
        manager->DestroyObject(object);
        return nullptr;
    }
    std::string name;
    UnsignedToString(name, actor->GetNetID());
    actor->SetName(name);
    if (db->AddObject(actor, nullptr) != 0) {
        manager->DestroyObject(actor);
        return nullptr;
    }
    effect.netID = actor->GetNetID();
    effect.classID = tried;
    if (mpCraft) {
        CHiddenObjectManager* hidden = HiddenObjects();
        if (hidden && db->GetPlayer(0) == mpCraft)
            hidden->HideObjectFromPlayer2(actor);
        else if (hidden && db->GetPlayer(1) == mpCraft)
            hidden->HideObjectFromPlayer1(actor);
    }
    return actor;
}

CZOVObject* CZenthHost::MakeEffectObject(uint32_t classID)
{
    for (SEffectStock& stock : mEffectStocks)
        if (stock.classID == classID)
            if (CActor* actor = stock.objects.Take()) return actor;
    CClassManager* manager = GetClassManager();
    return manager ? manager->CreateObject(classID, nullptr) : nullptr;
}

void CZenthHost::StockEffect(uint32_t classID, CZenthPower::SRoom& room)
{
    if (classID == 0) return;
    for (const SEffectStock& stock : mEffectStocks)
        if (stock.classID == classID) return;
    CClassManager* manager = GetClassManager();
    CFactory* factory = manager ? manager->FindFactory(classID) : nullptr;
    // Any other is made in play, as before.
    if (!factory || !factory->GetClassName() || !CObjectStock::CanMakeAhead(factory->GetClassName())) return;
    SEffectStock& stock = mEffectStocks.emplace_back();
    stock.classID = classID;
    stock.objects.Fill(1, [&]() -> CGameObject* {
        CZOVObject* made = manager->CreateObject(classID, nullptr);
        if (auto* object = dynamic_cast<CGameObject*>(made)) return object;
        if (made) manager->DestroyObject(made);
        return nullptr;
    });
    if (stock.objects.GetCount() == 0) {
        mEffectStocks.pop_back();
        return;
    }
    // Once shown it is glued to its anchor, hidden from the other player,
    // and a particle system joins the particle controller.
    ++room.glued;
    ++room.hidden;
    ++room.particleSystems;
}

void CZenthHost::PrepareForPlay(CZenthPower::SRoom& room)
{
    // The classes PrepareEffect would make: a bundle's own, else the host's.
    mEffectStocks.reserve(2 * mBundles.size() + 2);
    for (CZenthBundle* bundle : mBundles) {
        if (!bundle) continue;
        StockEffect(bundle->GetCoalesceClassID() != 0 ? bundle->GetCoalesceClassID() : mCoalesceClassID, room);
        StockEffect(bundle->GetCoalesceErrorClassID() != 0 ? bundle->GetCoalesceErrorClassID()
                                                           : mCoalesceErrorClassID,
                    room);
    }
    for (CZenthBundle* bundle : mBundles) {
        if (!bundle) continue;
        for (auto& [key, entry] : bundle->GetTable())
            if (entry.mpPower) entry.mpPower->PrepareForPlay(this, room);
    }
}

void CZenthHost::ReleaseStocks()
{
    mEffectStocks.clear();
    for (CZenthBundle* bundle : mBundles) {
        if (!bundle) continue;
        for (auto& [key, entry] : bundle->GetTable())
            if (entry.mpPower) entry.mpPower->ReleaseStocks();
    }
}

size_t CZenthHost::GetStockedEffects(uint32_t classID) const
{
    for (const SEffectStock& stock : mEffectStocks)
        if (stock.classID == classID) return stock.objects.GetCount();
    return 0;
}

void CZenthHost::StartEffect(CActor* effect, CActor* anchor)
{
    if (anchor && anchor->GetBoundingRadius() > kLargeAnchorRadius) {
        const int radius = static_cast<int>(anchor->GetBoundingRadius());
        const std::string outer = std::to_string(radius + 200);
        effect->SetProperty("spos", CValue(outer + ", " + outer + ", " + std::to_string(radius + 100)));
    }
    Show(effect, true);
    effect->InvokeMethod("play", CValueList());
    if (!anchor) return;
    if (CSGNode* node = anchor->GetNode()) effect->SetPosition(CVector3::FromArray(GetNodeWorldPosition(node)));
    if (CGlobalGlueCtrl* glue = GlueControl()) glue->GlueObjectMode1(effect, anchor);
}

void CZenthHost::StopEffect(CActor* effect)
{
    effect->InvokeMethod("reset", CValueList());
    Show(effect, false);
    if (CGlobalGlueCtrl* glue = GlueControl()) glue->UnglueObject(effect);
}

bool CZenthHost::StopIfShowing(SEffect& effect)
{
    CActor* actor = FindEffect(effect);
    if (!Shows(actor)) return false;
    StopEffect(actor);
    return true;
}

void CZenthHost::DestroyEffect(SEffect& effect)
{
    DestroyPowerEffect(effect.netID, false);
    effect = SEffect();
}

// --- Sounds ---

void CZenthHost::PlayStartSounds()
{
    PlayPowerStartSounds(mCoalesceSoundItems, mpCraft, mCoalesceSoundHandle, mfSoundRadius);
}

void CZenthHost::PlayErrorSound()
{
    EndLoopSound();
    PlayPowerOneShot(NormalizedKey(mCoalesceSoundItems[2]), mpCraft);
}

void CZenthHost::PlayMeditationCompleteSound()
{
    EndLoopSound();
    PlayPowerOneShot(mMeditationCompleteSound, mpCraft);
}

void CZenthHost::EndLoopSound() { EndPowerLoopSound(mCoalesceSoundHandle); }

void CZenthHost::StopLoopSound() { StopPowerLoopSound(mCoalesceSoundHandle); }
