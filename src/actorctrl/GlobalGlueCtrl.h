#pragma once
// Keeps objects glued to other objects: every frame of running game time it
// copies each target's world position (mode bit 1) and world rotation (mode
// bit 2) onto its glued object as that object's local placement, so a glued
// object is expected to have no parent. An entry goes when its object or
// its target leaves the database. The controller hears of those through the
// actors' lifecycle events, which it joins when it is added to the database
// and leaves when it is taken out (or deleted), so no registration outlives
// it. The special powers glue their effect objects to crafts with it.
#include <cstdint>
#include <list>

#include "core/SpareList.h"
#include "god/AbsGameObjectDB.h"
#include "god/Controller.h"

class CActor;

class CGlobalGlueCtrl : public CController, public CGOBLifecycleSink {
public:
    static constexpr uint32_t kClassID = 16176;
    enum : uint8_t { kFollowPosition = 0x1, kFollowRotation = 0x2 };

    struct SGlueEntry {
        CActor* mpObject;
        CActor* mpTarget;
        uint8_t mucMode;
    };

    CGlobalGlueCtrl() = default;
    ~CGlobalGlueCtrl() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CController::IsKindOf(classID); }
    uint32_t GetCaps() override { return kCapsFrameUpdate; }

    // The base's bookkeeping, then joins the actors' lifecycle events.
    void OnAddedToDatabase() override;
    // Leaves them again, then the base's bookkeeping.
    void OnRemovedFromDatabase() override;

    // 0 after appending {object, target, mode}; 1, changing nothing, when
    // the object already has an entry (or either is missing).
    int32_t GlueObject(CActor* object, CActor* target, uint8_t mode);
    int32_t GlueObjectMode1(CActor* object, CActor* target) { return GlueObject(object, target, 1); }
    int32_t GlueObjectMode3(CActor* object, CActor* target) { return GlueObject(object, target, 3); }
    // 0 after removing the object's entry; 1 when it has none.
    int32_t UnglueObject(CActor* object);

    // Moves the glued objects while the game clock runs. 0.
    int32_t Update(float realMs, float gameMs) override;
    // Drops every entry of a destroyed object or target. True.
    bool HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source) override;

    // Room for `count` entries to be added without taking from the heap:
    // list places made now, kept when entries go.
    void ReserveEntries(size_t count);
    size_t GetSpareCount() const { return mSpare.size(); }

    const std::list<SGlueEntry>& GetEntries() const { return mGlued; }

private:
    void LeaveDatabase();
    // Moves the entry's place to the spare list.
    void Drop(std::list<SGlueEntry>::iterator entry) { DropToSpare(mGlued, mSpare, entry); }

    std::list<SGlueEntry> mGlued;
    // Places of the list not in use, spliced in and out of it.
    std::list<SGlueEntry> mSpare;
    // The database whose actor events it joined; null when none.
    CAbsGameObjectDB* mpDatabase = nullptr;
};
