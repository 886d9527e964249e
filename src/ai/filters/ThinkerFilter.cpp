#include "ai/filters/ThinkerFilter.h"

#include <string>

#include "ai/Agent.h"
#include "ai/Thinker.h"
#include "ai/filters/FilterFields.h"
#include "ai/filters/ParentCast.h"
#include "core/Utilities.h"
#include "god/AbsGameObjectDB.h"

int32_t CThinkerFilter::ReadCommonFields(CVrmlNode& node, CThinker* thinker, std::vector<CVrmlNode*>& children)
{
    const CVrmlField* field = aifilter::FindField(node, "name");
    if (!field) return kNoName;
    const aifilter::CKeyText name(field->GetString());
    if (name.View().empty()) return kNoName;
    if (thinker) thinker->SetName(std::string(name.View()));
    aifilter::AppendNodes(node, "preconditions", children);
    return 0;
}

int32_t CThinkerFilter::AddToParent(CThinker* thinker, CZOVObject* parent, CAbsGameObjectDB* database)
{
    if (!thinker) return 101;
    auto* agent = aifilter::ParentAs<CAgent>(parent);
    if (!agent) {
        delete thinker;
        return 1;
    }
    if (database) database->AddObject(thinker, agent);
    const int32_t result = agent->AddThinker(thinker);
    if (result != 0) {
        if (thinker->IsInDatabase())
            database->DestroyObjectByNetID(thinker->GetNetID());
        else
            delete thinker;
    }
    return result;
}
