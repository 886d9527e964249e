#pragma once
// What a brain's frame reads of its craft and of the craft's current
// target, kept in the brain's own state: the frame then reads the two scene
// nodes it needs without walking the craft, its targeter's entry and the
// target object to find them. The copies are exact while the link count
// (CLinkEdits) has not moved since they were made and the state still
// names the same craft; every writer of what they copy (a game object's
// enabled flag, affiliation and node, a targeter's current entry and
// filters, a target entry or an object going away) moves the count.
//
// Not kept: the weapon craft's host and its groups (whether a group is
// ready changes with every shot and reload, which no count here follows).
#include <cstdint>

#include "god/LinkEdits.h"

class CCraft;
class CDestructible;
class CSGNode;
class CTargetSet;

struct SBrainReach {
    // The count the copies were made at; no count is this before the first.
    uint64_t edits = ~uint64_t{0};
    // The craft the copies are of (the state's, when they are current).
    CCraft* craft = nullptr;
    CSGNode* craftNode = nullptr;
    // The object of the craft's targeter's current entry, and its node.
    CDestructible* target = nullptr;
    CSGNode* targetNode = nullptr;
    // The craft's targeter's filters, which its sub-brains' crafts take.
    CTargetSet* includeFilter = nullptr;
    CTargetSet* excludeFilter = nullptr;
    uint8_t craftEnabled = 0;
    uint8_t craftAffiliation = 0;
    uint8_t targetAffiliation = 0;

    [[gnu::always_inline]] bool IsCurrentFor(const CCraft* of) const
    {
        return edits == CLinkEdits::Get() && craft == of;
    }
    // Made again from the craft; all empty without one. Rare: out of line.
    [[gnu::noinline, gnu::cold]] void Refresh(CCraft* of);
};
