#include "engine3d/RootNode.h"

#include "core/Factory.h"

namespace {
CStdObjectFactory<CRootNode, CRootNode::kClassID> g_rootNodeFactory("CRootNode", "CSGNode");
}
