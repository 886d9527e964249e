#include "collision/TerrainHintCache.h"

CTerrainHintCache::CTerrainHintCache(uint32_t count) : mEntries(count ? count : 1), mPrevious(mEntries.size()), mNext(mEntries.size())
{
    const uint32_t n = GetCount();
    for (uint32_t i = 0; i < n; ++i) {
        mEntries[i].index = i;
        mPrevious[i] = (i + n - 1) % n;
        mNext[i] = (i + 1) % n;
    }
}

CTerrainHintCache::SEntry* CTerrainHintCache::Allocate(const void* owner)
{
    SEntry* entry = &mEntries[mCursor];
    entry->valid = 0;
    entry->pShape = nullptr;
    entry->pOwner = owner;
    entry->cell.Clear();
    mCursor = mNext[mCursor];
    ++mAllocations;
    return entry;
}

CTerrainHintCache::SEntry* CTerrainHintCache::Grow(const void* owner)
{
    if (GetCount() >= kMaxCount) return Allocate(owner);
    const uint32_t index = GetCount();
    SEntry& entry = mEntries.emplace_back();
    entry.index = index;
    entry.pOwner = owner;
    const uint32_t before = mPrevious[mCursor];
    mNext.push_back(mCursor);
    mPrevious.push_back(before);
    mNext[before] = index;
    mPrevious[mCursor] = index;
    ++mAllocations;
    return &entry;
}

CTerrainHintCache::SEntry* CTerrainHintCache::Touch(uint32_t index, const void* owner)
{
    if (index >= GetCount()) return nullptr;
    if (owner && mEntries[index].pOwner != owner) return nullptr;
    if (index == mCursor) {
        mCursor = mNext[mCursor];
        return &mEntries[index];
    }
    // Unlink, then relink just before the cursor.
    mNext[mPrevious[index]] = mNext[index];
    mPrevious[mNext[index]] = mPrevious[index];
    const uint32_t before = mPrevious[mCursor];
    mNext[before] = index;
    mPrevious[index] = before;
    mNext[index] = mCursor;
    mPrevious[mCursor] = index;
    return &mEntries[index];
}

void CTerrainHintCache::Invalidate(const CMeshCollisionShape* shape)
{
    for (SEntry& entry : mEntries) {
        if (entry.pShape != shape) continue;
        entry.valid = 0;
        entry.pShape = nullptr;
        entry.cell.Clear();
    }
}
