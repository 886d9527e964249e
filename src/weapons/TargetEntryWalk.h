#pragma once
// The walks that step a targeter through the target manager's lists: next
// or previous over all lists or within one affiliation's, and the nearest
// opponent beyond the current target. Each starts from the targeter's
// current entry (never none), ends on the first entry the targeter may
// select (wrapping round, the start tested last) or on none, makes that the
// targeter's entry and announces the change when it differs from the start.
// A candidate is never the targeter's own object, never hidden, and must be
// selectable under the manager's rule. Without a target manager nothing is
// found.
#include <cstdint>

#include "craft/TargetManager.h"

class CTargeter;

STargetEntry* FindNextTargetEntry(STargetEntry* entry, CTargeter* targeter);
STargetEntry* FindPrevTargetEntry(STargetEntry* entry, CTargeter* targeter);
STargetEntry* FindNextTargetEntryOfAffiliation(STargetEntry* entry, CTargeter* targeter, uint8_t affiliation);
STargetEntry* FindPrevTargetEntryOfAffiliation(STargetEntry* entry, CTargeter* targeter, uint8_t affiliation);
// Kinds 1 to 4 are the affiliations; any other kind clears the target.
STargetEntry* FindNextTargetEntryOfKind(STargetEntry* entry, uint8_t kind, CTargeter* targeter);
STargetEntry* FindPrevTargetEntryOfKind(STargetEntry* entry, uint8_t kind, CTargeter* targeter);

inline STargetEntry* FindNextUnknownTargetEntry(STargetEntry* e, CTargeter* t) { return FindNextTargetEntryOfKind(e, 1, t); }
inline STargetEntry* FindNextFriendlyTargetEntry(STargetEntry* e, CTargeter* t) { return FindNextTargetEntryOfKind(e, 2, t); }
inline STargetEntry* FindNextHostileTargetEntry(STargetEntry* e, CTargeter* t) { return FindNextTargetEntryOfKind(e, 3, t); }
inline STargetEntry* FindNextNeutralTargetEntry(STargetEntry* e, CTargeter* t) { return FindNextTargetEntryOfKind(e, 4, t); }
inline STargetEntry* FindPrevUnknownTargetEntry(STargetEntry* e, CTargeter* t) { return FindPrevTargetEntryOfKind(e, 1, t); }
inline STargetEntry* FindPrevFriendlyTargetEntry(STargetEntry* e, CTargeter* t) { return FindPrevTargetEntryOfKind(e, 2, t); }
inline STargetEntry* FindPrevHostileTargetEntry(STargetEntry* e, CTargeter* t) { return FindPrevTargetEntryOfKind(e, 3, t); }
inline STargetEntry* FindPrevNeutralTargetEntry(STargetEntry* e, CTargeter* t) { return FindPrevTargetEntryOfKind(e, 4, t); }

// For a hostile (friendly) targeter the nearest friendly (hostile) entry
// beyond the current target's object within the distance; none for others.
STargetEntry* FindNearestOpponentTargetEntry(STargetEntry* entry, CTargeter* targeter, float distance);

void AddTargeterToEntry(STargetEntry* entry, CTargetingSink* targeter);
void RemoveTargeterFromEntry(STargetEntry* entry, CTargetingSink* targeter);
