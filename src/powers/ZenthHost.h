#pragma once
// The power host of a craft with special powers: its selectable bundles in
// selection order (owned), the selected one, and the charge-and-release
// cycle. A press starts the charge and shows the coalesce effect; the
// release looks the charge time up in the power data, fires the named
// power and sets the meditation time, before which every press is refused
// with the coalesce-error effect. The host manager calls Update every
// frame in which game time passes.
//
// Effect objects are plain actors the host creates by class and adds to
// the database; it keeps them by Net ID and looks them up before each use,
// so one that the database took down (a mission unload) is made again.
// As a mission's load ends, one object of each effect class its bundles
// name is made ahead, for the first making in play to take.
#include <cstdint>
#include <string>
#include <vector>

#include "powers/PowerEffects.h"
#include "powers/PowerSounds.h"
#include "powers/ZenthPower.h"

class CActor;
class CCraft;
class CZenthBundle;
class CZenthPowerDataRes;

class CZenthHost {
public:
    static constexpr uint8_t kNoSelection = 255;

    CZenthHost() = default;
    // Deactivates the running powers, releases the power data, destroys
    // the effect objects the database still holds, deletes the bundles.
    ~CZenthHost();
    // The craft's end of its host: the craft is forgotten at once, and the
    // host deleted, or, when this comes from inside the host's own frame (a
    // power destroyed its craft), deleted as that frame ends, so the walk
    // over its powers never runs on in freed memory. Null is ignored.
    static void Dispose(CZenthHost* host);
    CZenthHost(const CZenthHost&) = delete;
    CZenthHost& operator=(const CZenthHost&) = delete;

    // --- Selection ---
    // 1 when the bundle is listed already; else appended (taken), the
    // first one selected when nothing is. 0.
    int32_t AddSelectablePower(CZenthBundle* bundle);
    // 101 for an index at or past the count; 1 (no selection) for an empty
    // slot; else selected and 0.
    int32_t SetActivePower(uint8_t index);
    int32_t ClearActivePower();
    uint8_t GetSelected() const { return mSelected; }
    const std::vector<CZenthBundle*>& GetBundles() const { return mBundles; }
    // The selected bundle, or null.
    CZenthBundle* GetSelectedBundle() const;

    // --- Firing ---
    // Fires the selected bundle at the level, whatever the charge and
    // meditation; 1 without a selection.
    int32_t ActivatePower(float level);
    // 0 when the charge started; 1 when refused (the error effect shows).
    int32_t StartCoalesceEffect();
    // 0, or the firing's result.
    int32_t EndCoalesceEffect();
    // One frame: the running powers, then the charge, error and meditation
    // timers (game time times the time factor). Inline, so that a frame
    // over many hosts pays a call only for a host with several running
    // powers, one that ends or changes what runs, or an error effect to
    // end.
    void Update(float realSeconds, float gameSeconds)
    {
        if (!mRunning.empty()) {
            ++mFrameDepth;
            if (const SRunningEntry* sole = mpSoleRunning) {
                const bool runs = sole->power->Update(this, sole->entry, realSeconds, gameSeconds);
                if (!mbDisposed && (!runs || mpSoleRunning != sole))
                    AfterSoleRunning(*sole, runs, realSeconds, gameSeconds);
            } else {
                UpdateRunning(realSeconds, gameSeconds);
            }
            // Its craft may have gone during the frame: nothing is left to time.
            if (LeaveCall()) return;
        }
        const float step = gameSeconds * mfTimeFactor;
        if (mbCoalescing) mfCoalesceTime += step;
        if (mbCoalesceError) {
            mfCoalesceErrorTime += step;
            if (mfCoalesceErrorTime > mfCoalesceErrorDuration) EndCoalesceError();
        }
        if (mfMeditationTime > 0.0f) {
            mfMeditationTime -= step;
            if (mfMeditationTime < 0.0f) {
                mfMeditationTime = 0.0f;
                PlayMeditationCompleteSound();
            }
        }
    }
    // Deactivate for every active entry of every bundle; no flag or list
    // changes. 0.
    int32_t DeactivateAllPowers();
    // The bundles with a running power, ordered by address.
    const std::vector<CZenthBundle*>& GetRunning() const { return mRunning; }
    bool IsRunning(const CZenthBundle* bundle) const;
    // A bundle's table or an entry's activation changed: the list of
    // running entries is made again before it is next walked, and a walk
    // under way stops trusting it.
    void NoteRunningChange()
    {
        ++mRunningVersion;
        mpSoleRunning = nullptr;
    }

    // --- Made ahead ---
    // As the mission's load ends: one object of each class the coalesce and
    // coalesce-error effects may be made of, and each power's own; adds to
    // `room` the list entries and particle systems they may need.
    void PrepareForPlay(CZenthPower::SRoom& room);
    // Destroys what waits still (a mission's shut-down).
    void ReleaseStocks();
    // How many objects of the class wait.
    size_t GetStockedEffects(uint32_t classID) const;

    // --- Settings ---
    int32_t SetZenthData(const std::string& name);
    // The power data's resource name, or "NULL".
    std::string GetPowerDataName() const;
    CZenthPowerDataRes* GetPowerData() const { return mpPowerData; }
    // 0; 1 (the ID then 0) when no factory has the name.
    int32_t SetCoalesceClass(const std::string& className);
    int32_t SetCoalesceErrorClass(const std::string& className);
    int32_t SetCoalesceErrorDuration(float seconds);
    // Up to three catalog items split at '|': start, loop, error.
    int32_t SetCoalesceSounds(const std::string& items);
    int32_t SetMeditationCompleteSound(const std::string& item);
    const std::string& GetCoalesceSoundItem(int index) const { return mCoalesceSoundItems[index]; }
    const std::string& GetMeditationCompleteSound() const { return mMeditationCompleteSound; }
    uint32_t GetCoalesceSoundHandle() const { return mCoalesceSoundHandle; }
    float GetSoundRadius() const { return mfSoundRadius; }

    // --- State the craft, the powers and the HUD read ---
    CCraft* GetCraft() const { return mpCraft; }
    void SetCraft(CCraft* craft) { mpCraft = craft; }
    bool IsCoalescing() const { return mbCoalescing != 0; }
    bool IsCoalesceError() const { return mbCoalesceError != 0; }
    float GetMeditationTime() const { return mfMeditationTime; }
    void SetMeditationTime(float seconds) { mfMeditationTime = seconds; }
    float GetTimeFactor() const { return mfTimeFactor; }
    void SetTimeFactor(float factor) { mfTimeFactor = factor; }
    float GetCoalesceTime() const { return mfCoalesceTime; }
    float GetCoalesceErrorTime() const { return mfCoalesceErrorTime; }
    float GetCoalesceErrorDuration() const { return mfCoalesceErrorDuration; }
    uint32_t GetCoalesceClassID() const { return mCoalesceClassID; }
    uint32_t GetCoalesceErrorClassID() const { return mCoalesceErrorClassID; }
    // The effect objects while the database holds them, else null.
    CActor* GetCoalesceEffect() const;
    CActor* GetCoalesceErrorEffect() const;

private:
    // Ends a call made with mFrameDepth raised (a frame, or a power's
    // activation) that may have ended the craft: true when it did, and the
    // host is then deleted unless an outer call still holds it.
    bool LeaveCall()
    {
        --mFrameDepth;
        if (!mbDisposed) return false;
        if (mFrameDepth == 0) delete this;
        return true;
    }
    // A running entry as the walk visits it, with its power read out.
    struct SRunningEntry {
        ZenthPowerEntry* entry;
        CZenthPower* power;
        CZenthBundle* bundle;
        bool lastOfBundle;
    };

    struct SEffect {
        uint32_t netID = 0;
        uint32_t classID = 0;  // the class it was created with
    };

    // The object while the database holds it; forgets it otherwise.
    CActor* FindEffect(SEffect& effect) const;
    // An object of the class: the one made ahead, else a new one.
    CZOVObject* MakeEffectObject(uint32_t classID);
    void StockEffect(uint32_t classID, CZenthPower::SRoom& room);
    // The effect object for the classes (the bundle's first, else the
    // host's), made again when its class differs; null when none results.
    CActor* PrepareEffect(SEffect& effect, uint32_t bundleClassID, uint32_t hostClassID);
    void StartEffect(CActor* effect, CActor* anchor);
    void StopEffect(CActor* effect);
    // Stops the effect when it exists and shows; true when it did.
    bool StopIfShowing(SEffect& effect);
    void DestroyEffect(SEffect& effect);
    int32_t Refuse();
    // --- Sounds: catalog items heard from the player camera nearest to
    // the craft; each step first ends the loop through the 3D sound
    // manager, and plays nothing without the craft, a camera or "CatalogMgr".
    // The start item once, the loop item attached to the craft.
    void PlayStartSounds();
    void PlayErrorSound();
    void PlayMeditationCompleteSound();
    // Cuts the loop through the 3D sound manager.
    void EndLoopSound();
    // Ends the loop through the catalog manager (the charge's end).
    void StopLoopSound();
    // Update's parts: the running powers, each bundle leaving the running
    // set when none of its powers runs on; the error effect's end.
    void UpdateRunning(float realSeconds, float gameSeconds);
    // The walk over each running bundle's table, from the bundle at
    // `index`: past its entry `after` (which ran on this frame answering
    // `afterRuns`), or from its first entry when that is null.
    void WalkRunningTables(size_t index, const ZenthPowerEntry* after, bool afterRuns, bool anyRunning,
                           float realSeconds, float gameSeconds);
    // After the sole running entry ran: it ended, or a power changed what
    // runs meanwhile (the tables' walk then goes on past it).
    void AfterSoleRunning(const SRunningEntry& sole, bool runs, float realSeconds, float gameSeconds);
    // Makes the list of running entries again from the running bundles;
    // false (the list not trusted) while a running bundle has none.
    bool ListRunningEntries();
    // Into the running list in address order, once; a bundle placed before
    // the walk's place waits for the next frame.
    void AddRunning(CZenthBundle* bundle);
    void EndCoalesceError();

    uint8_t mSelected = kNoSelection;
    std::vector<CZenthBundle*> mBundles;
    // A set kept as a sorted array: a frame walks it by index, and a power
    // firing another bundle meanwhile moves the walk's place.
    std::vector<CZenthBundle*> mRunning;
    size_t mRunningNext = 0;  // the walk's next index while it runs
    bool mbWalkingRunning = false;
    // Moves whenever the list of running entries may no longer match the
    // tables: a bundle taken, fired or added to the running set, an entry
    // fired or replaced, and, after a walk of the list, an entry ended or
    // a bundle left.
    uint32_t mRunningVersion = 0;
    // The active entries of the running bundles in the order the tables'
    // walk visits them; trusted only while mRunningVersion equals
    // mListedVersion, so an entry the list holds is never reached once a
    // table changed.
    std::vector<SRunningEntry> mRunningEntries;
    uint32_t mListedVersion = ~0u;
    // The list's entry while it is trusted and holds only that one.
    const SRunningEntry* mpSoleRunning = nullptr;
    CCraft* mpCraft = nullptr;
    // Frames of this host under way, and whether its craft disposed of it
    // during one.
    uint32_t mFrameDepth = 0;
    bool mbDisposed = false;
    uint8_t mbCoalescing = 0;
    uint8_t mbCoalesceError = 0;
    float mfMeditationTime = 0.0f;
    float mfTimeFactor = 1.0f;
    float mfCoalesceTime = 0.0f;
    float mfCoalesceErrorTime = 0.0f;
    float mfCoalesceErrorDuration = 0.0f;
    CZenthPowerDataRes* mpPowerData = nullptr;
    uint32_t mCoalesceClassID = 0;
    uint32_t mCoalesceErrorClassID = 0;
    // Forgotten by any lookup that no longer finds them.
    mutable SEffect mCoalesceEffect;
    mutable SEffect mCoalesceErrorEffect;
    struct SEffectStock {
        uint32_t classID = 0;
        CPowerEffectStock objects;
    };
    std::vector<SEffectStock> mEffectStocks;
    std::string mCoalesceSounds;
    PowerSoundItems mCoalesceSoundItems;
    std::string mMeditationCompleteSound;
    // The loop's play ID (attached samples have negative IDs) as a word.
    uint32_t mCoalesceSoundHandle = 0;
    float mfSoundRadius = 500.0f;
};
