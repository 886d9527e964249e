#pragma once
// One search of a thinker's (or an agent's) transition lists for the
// condition that leads away. A plain distance band to the craft's target
// is tested in place, without its virtual Test, and a run of such bands
// shares one reading of the offset from the craft to its target: nothing
// runs between two band tests but the search itself, so each would have
// read the same craft, target and positions. Any other condition is asked
// through its own Test and its own target, after which the offset is read
// again, since those may change the target.
#include <cstdint>
#include <vector>

#include "ai/WithinRangeCondition.h"

class CBrainState;
class CThinker;

// A thinker's copy of one transition list as the search reads it (each
// condition's test and, for a band, its fields), packed in order. It is
// made again when the list grows and when the count of band edits has
// moved since it was made, so every search sees each band as it stands.
class CSearchBands {
public:
    bool IsCurrent() const { return mEdits == CCondition::GetBandEdits(); }
    // Current, and every entry a plain band: a search of it needs nothing
    // but the craft's offset to its target, read once.
    bool IsCurrentBandsAlone() const { return mbBandsAlone && IsCurrent(); }
    void Copy(const std::vector<CCondition*>& list);
    // Entry i is the list's condition i.
    const SSearchBand* Data() const { return mHeldSize <= kHeld ? mHeld : mMore.data(); }
    size_t Size() const { return mHeldSize <= kHeld ? mHeldSize : mMore.size(); }

private:
    // Most thinkers have a few exit transitions: their bands are held here,
    // in the thinker itself beside what the search reads of it, not on a
    // line of their own; a longer list's go to mMore, which comes first,
    // apart from the 48 bytes a search reads (the count, the held bands,
    // their number and the flag), so that its holder can lay those on one
    // cache line.
    static constexpr size_t kHeld = 3;
    // mHeldSize for a list longer than kHeld: its length is mMore's.
    static constexpr uint8_t kInMore = kHeld + 1;
    std::vector<SSearchBand> mMore;
    uint64_t mEdits = 0;
    SSearchBand mHeld[kHeld];
    uint8_t mHeldSize = 0;
    bool mbBandsAlone = false;
};

class CTransitionSearch {
public:
    explicit CTransitionSearch(CBrainState* state) : mpState(state) {}

    // The first condition of the list whose test answers `answer`, or null.
    CCondition* FindFirst(const std::vector<CCondition*>& list, bool answer);
    // The first condition of the list that fires, read from the list's
    // band table (copied again first when stale, and after any other
    // condition's test, which may have set a band).
    CCondition* FindFirstFiring(CSearchBands& bands, const std::vector<CCondition*>& list);
    // The same search over a table that is current and holds bands alone
    // (IsCurrentBandsAlone): one reading of the offset, then the bands in
    // a tight loop. Most thinkers' exit transitions are such bands.
    static CCondition* FindFirstBand(const CSearchBands& bands, const std::vector<CCondition*>& list,
                                     CBrainState* state);
    // The target thinker of the first condition that fires and has one.
    CThinker* FindFirstTarget(const std::vector<CCondition*>& list);
    // The condition's target thinker.
    CThinker* TargetOf(CCondition* condition);
    // A plain band's target thinker, read without the virtual call.
    static CThinker* BandTarget(CCondition* band)
    {
        return static_cast<CSimpleCondition*>(band)->CSimpleCondition::GetTargetThinker();
    }

private:
    bool Test(CCondition* condition);
    // The offset's distances, read unless read since the last other test;
    // false without a craft or a target.
    bool ReadDistances();

    CBrainState* mpState;
    // Whether the offset has been read since the last other condition, and
    // whether the craft and its target were there to read it; its squared
    // length in space and in the horizontal plane.
    bool mbRead = false;
    bool mbHasOffset = false;
    CWithinRangeCondition::SSquaredDistances mDistances;
};
