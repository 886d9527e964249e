#include "ai/filters/SubBrainFilter.h"

#include <new>

#include "ai/SubBrain.h"
#include "ai/filters/BrainFilter.h"
#include "ai/filters/FilterFields.h"
#include "god/AbsGameObjectDB.h"

int32_t CSubBrainFilter::HandleNode(CVrmlNode& node, CZOVObject* context, const std::string& objectName,
                                    CAbsGameObjectDB* database, std::vector<CVrmlNode*>& children,
                                    CZOVObject*& childContext, CZOVObject* parent, CZOVObject*& childParent)
{
    childContext = nullptr;
    childParent = nullptr;
    const std::string name = CBrainFilter::ReadBrainName(node, objectName);
    if (name.empty()) return 1;
    if (!aifilter::FindField(node, "thinkers") && aifilter::HasNodes(node, "transitions")) return 1;
    if (!database) return 1;

    auto* subBrain = new (std::nothrow) CSubBrain();
    if (!subBrain) return 100;
    subBrain->SetName(name);
    CBrainFilter::ReadFiringRange(node, *subBrain);
    if (database->AddObject(subBrain, CBrainFilter::ParentObject(context, parent)) != 0) {
        delete subBrain;
        return 1;
    }
    bool accepts = false;
    if (aifilter::ReadBool(node, "acceptsTarget", accepts)) subBrain->SetAcceptsTargetFromParent(accepts);

    // The selector is read where the sub-brain now stands, so that ".."
    // climbs from the object it serves under.
    std::string group;
    const std::string number = CBrainFilter::ReadWeaponNumber(node);
    if (!aifilter::ReadString(node, "weapongroup", group))
        subBrain->SetWeaponGroupText("|");
    else if (group.compare(0, 2, "..") == 0)
        subBrain->SetWeaponGroupText(subBrain->ResolveRelativeName(group) + "|" + number);
    else
        subBrain->SetWeaponGroupText("TOP|" + number);

    aifilter::AppendNodes(node, "behaviors", children);
    aifilter::AppendNodes(node, "thinkers", children);
    aifilter::AppendNodes(node, "transitions", children);
    aifilter::AppendNodes(node, "movers", children);
    childParent = subBrain;
    return 0;
}
