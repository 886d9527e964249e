#include "ai/filters/DoNothingFilter.h"

#include <new>

#include "ai/DoNothingThinker.h"

int32_t CDoNothingFilter::HandleNode(CVrmlNode& node, CZOVObject*, const std::string&, CAbsGameObjectDB* database,
                                     std::vector<CVrmlNode*>& children, CZOVObject*& childContext,
                                     CZOVObject* parent, CZOVObject*& childParent)
{
    childContext = nullptr;
    auto* thinker = new (std::nothrow) CDoNothingThinker();
    childParent = thinker;
    if (thinker) ReadCommonFields(node, thinker, children);
    return AddToParent(thinker, parent, database);
}
