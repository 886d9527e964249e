#include "ai/BrainReach.h"

#include "craft/Craft.h"
#include "craft/TargetManager.h"
#include "engine3d/SGNode.h"
#include "weapons/Destructible.h"

void SBrainReach::Refresh(CCraft* of)
{
    // The count first: a write while the copies are made moves it past
    // what they note, and the next frame makes them again.
    *this = SBrainReach{};
    edits = CLinkEdits::Get();
    craft = of;
    if (!of) return;
    craftNode = of->GetNode();
    craftEnabled = of->IsEnabled() ? 1 : 0;
    craftAffiliation = of->GetAffiliation();
    includeFilter = of->GetIncludeFilter();
    excludeFilter = of->GetExcludeFilter();
    const STargetEntry* entry = of->GetCurrentEntry();
    target = entry ? entry->pObject : nullptr;
    if (!target) return;
    targetNode = target->GetNode();
    targetAffiliation = target->GetAffiliation();
}
