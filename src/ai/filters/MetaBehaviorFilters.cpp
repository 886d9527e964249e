#include "ai/filters/MetaBehaviorFilters.h"

#include <algorithm>
#include <new>

#include "ai/Brain.h"
#include "ai/TerrainAvoidMetaBehavior.h"
#include "ai/TerrainMetaBehavior2.h"
#include "ai/filters/FilterFields.h"
#include "ai/filters/ParentCast.h"

int32_t CMetaBehaviorFilter::AddToBrain(CMetaBehavior* metaBehavior, CZOVObject* parent)
{
    if (!metaBehavior) return 100;
    auto* brain = aifilter::ParentAs<CBrain>(parent);
    if (!brain) {
        delete metaBehavior;
        return 1;
    }
    brain->AddMetaBehavior(metaBehavior);
    return 0;
}

int32_t STerrainMetaBehavior2Row::Process(CVrmlNode& node, CZOVObject* parent)
{
    auto* rule = new (std::nothrow) CTerrainMetaBehavior2();
    if (!rule) return 100;
    float altitude = 0.0f;
    if (aifilter::ReadFloat(node, "altitude", altitude)) rule->SetMinAltitude(altitude);
    return CMetaBehaviorFilter::AddToBrain(rule, parent);
}

int32_t SAvoidTerrainMetaBehaviorRow::Process(CVrmlNode&, CZOVObject* parent)
{
    auto* rule = new (std::nothrow) CTerrainAvoidMetaBehavior();
    if (!rule) return 100;
    return CMetaBehaviorFilter::AddToBrain(rule, parent);
}
