#include "ai/filters/MoverFilter.h"

#include "ai/Brain.h"
#include "ai/Mover.h"
#include "ai/filters/ParentCast.h"

int32_t CMoverFilter::AddToBrain(CMover* mover, CZOVObject* parent)
{
    if (!mover) return 100;
    auto* brain = aifilter::ParentAs<CBrain>(parent);
    if (!brain) {
        delete mover;
        return 1;
    }
    const int32_t result = brain->AddMover(mover);
    if (result != 0) delete mover;
    return result;
}
