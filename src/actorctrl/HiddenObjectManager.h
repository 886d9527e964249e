#pragma once
// Hides objects from one player of a split screen only: for each of the two
// players a list of scene-graph objects and a list of vapor trails whose
// nodes are hidden just while that player's panel is drawn (panel 0 for
// player 1, panel 1 for player 2). An object's node is its scene node; a
// trail's is the model node that draws its ribbons. Before the panel is
// drawn each listed node that is not already hidden gets its hidden bit;
// after it, the bits the manager set are cleared, so a node someone else
// hid stays hidden. Entries are kept by name: one whose name holds
// "_player" outlives its object and is bound again when an object of that
// name arrives or the players change; any other entry goes with its object.
// The application subscribes the three sinks.
#include <cstdint>
#include <list>
#include <string>

#include "engine3d/PanelDrawEvent.h"
#include "core/SpareList.h"
#include "god/AbsGameObjectDB.h"
#include "god/GameObject.h"

class CSGGameObject;
class CSGNode;

class CHiddenObjectManager : public CGameObject,
                             public CPanelDrawSink,
                             public CGOBLifecycleSink,
                             public CPlayerChangeSink {
public:
    static constexpr uint32_t kClassID = 16198;
    static constexpr uint32_t kNumPlayers = 2;

    struct SHideEntry {
        std::string mName;                   // normalised database name
        CSGGameObject* mpObject = nullptr;   // while the object exists (a CVaporTrail in the trail lists)
        bool mbWasHidden = false;            // hidden by someone else at the last phase 0
    };
    using EntryList = std::list<SHideEntry>;

    CHiddenObjectManager() = default;
    ~CHiddenObjectManager() override = default;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CGameObject::IsKindOf(classID); }

    // Empties the lists without touching any node.
    void Cleanup() override;
    // The same at a mission's end; the manager stays in the database.
    void ClearMissionState();
    // "HideFromPlayer1", "HideVaporTrailFromPlayer1", "HideFromPlayer2",
    // "HideVaporTrailFromPlayer2", "UnhideFromPlayer1", "UnhideFromPlayer2":
    // one argument, the object's name; another count logs "Game object name
    // not specified." and answers 1.
    int32_t RegisterDispatchMethods() override;
    int32_t UnregisterDispatchMethods() override;

    // Adds the object to the player's list (the trail list for a vapor
    // trail) unless it is already there. 0.
    int32_t HideObjectFromPlayer1(CSGGameObject* object) { return HideObject(0, object); }
    int32_t HideObjectFromPlayer2(CSGGameObject* object) { return HideObject(1, object); }
    // Adds the name (with the object of that name, if any) to the object
    // list, or with the flag to the trail list, unless listed there. 0.
    int32_t HideNameFromPlayer1(const std::string& name, bool trail = false) { return HideName(0, name, trail); }
    int32_t HideNameFromPlayer2(const std::string& name, bool trail = false) { return HideName(1, name, trail); }
    // Removes the object's entries, showing its node again unless someone
    // else had hidden it. 0, or 1 when it was not listed.
    int32_t UnhideObjectFromPlayer1(CSGGameObject* object) { return UnhideObject(0, object); }
    int32_t UnhideObjectFromPlayer2(CSGGameObject* object) { return UnhideObject(1, object); }
    // The same for the first entry of the name, in the object list and
    // then in the trail list.
    int32_t UnhideNameFromPlayer1(const std::string& name) { return UnhideName(0, name); }
    int32_t UnhideNameFromPlayer2(const std::string& name) { return UnhideName(1, name); }

    // Hides before and shows after the panel of the player. True.
    bool HandleEvent(CPanelDrawEvent& event, CPanelDrawSource* source) override;
    // Binds arriving objects by name; drops or unbinds destroyed ones. True.
    bool HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source) override;
    // Binds the "_player" entries again by name. True.
    bool HandleEvent(CPlayerChangeEvent& event, CPlayerChangeSource* source) override;

    // Room for `count` entries to be added, to any list, without taking
    // from the heap: list places made now, kept when entries go (until the
    // mission's state is cleared).
    void ReserveEntries(size_t count);
    size_t GetSpareCount() const { return mSpare.size(); }

    const EntryList& GetObjectList(uint32_t player) const { return mObjects[player]; }
    const EntryList& GetTrailList(uint32_t player) const { return mTrails[player]; }

private:
    EntryList& List(uint32_t player, bool trail) { return trail ? mTrails[player] : mObjects[player]; }
    int32_t HideObject(uint32_t player, CSGGameObject* object);
    int32_t HideName(uint32_t player, const std::string& name, bool trail);
    int32_t UnhideObject(uint32_t player, CSGGameObject* object);
    int32_t UnhideName(uint32_t player, const std::string& name);

    // The entry at the list's end, in a spare place when there is one.
    void Append(EntryList& list, const std::string& name, CSGGameObject* object);
    // Takes the entry off its list, keeping its place.
    void Drop(EntryList& list, EntryList::iterator entry) { DropToSpare(list, mSpare, entry); }
    // Shows the entry's node again, unless someone else had hidden it, and
    // drops it.
    void RemoveEntry(EntryList& list, EntryList::iterator entry);

    EntryList mObjects[kNumPlayers];
    EntryList mTrails[kNumPlayers];
    // Places of the lists not in use, spliced in and out of them.
    EntryList mSpare;
};
