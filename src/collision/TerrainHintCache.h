#pragma once
// The entries through which terrain-height queries remember the mesh shape
// they found last, so that a caller asking every frame finds it again at
// once. The entries form a ring: a new request takes the entry at the
// cursor and moves the cursor on; an entry revisited by its user moves to
// just before the cursor, so the entries in use are the last to be taken.
// An entry also keeps the triangle that answered last.
//
// An entry knows the user that took it (the address of the user's hint), so
// that a user whose entry was taken by another since is not handed the other
// user's shape and triangle. That happens only when more users ask in turn
// than the ring holds (hundreds of crafts each asking every frame); then
// every user would take an entry from the next one and every question would
// search the meshes again. A user that finds its entry taken gets a new
// entry added to the ring instead, up to kMaxCount entries, so that the ring
// grows to the number of users asking in turn.
#include <cstdint>
#include <vector>

#include "geometry/AbsMesh.h"

class CMeshCollisionShape;

class CTerrainHintCache {
public:
    struct SEntry {
        uint8_t valid = 0;
        CMeshCollisionShape* pShape = nullptr;
        uint32_t index = 0;
        const void* pOwner = nullptr;  // the user that took it; none: any
        // The triangle of the last hit, so that a user probing within it
        // again is answered without a search of the shape's mesh.
        SHeightProbeCell cell;
    };

    static constexpr uint32_t kMaxCount = 4096;

    explicit CTerrainHintCache(uint32_t count);

    // The entry at the cursor, emptied for its new user; the cursor moves on.
    SEntry* Allocate(const void* owner = nullptr);
    // The entry of that index, kept from being taken soon; none when out of
    // range, or when an owner is given and the entry is another's.
    SEntry* Touch(uint32_t index, const void* owner = nullptr);
    // A new, empty entry for the user, in the ring just before the cursor
    // (as if touched); the entry at the cursor, as Allocate, once the ring
    // has kMaxCount entries.
    SEntry* Grow(const void* owner);
    // Forgets the shape in every entry that remembers it.
    void Invalidate(const CMeshCollisionShape* shape);

    uint32_t GetCount() const { return static_cast<uint32_t>(mEntries.size()); }
    uint32_t GetAllocations() const { return mAllocations; }
    uint32_t GetCursor() const { return mCursor; }
    const SEntry& GetEntry(uint32_t i) const { return mEntries[i]; }
    // The ring order from the cursor (for tests and diagnostics).
    uint32_t GetNext(uint32_t i) const { return mNext[i]; }

private:
    std::vector<SEntry> mEntries;
    uint32_t mAllocations = 0;
    std::vector<uint32_t> mPrevious;
    std::vector<uint32_t> mNext;
    uint32_t mCursor = 0;
};
