#include "ai/AIVrmlGenerator.h"

#include "storage/VRMLGenerator.h"

int32_t CAIVrmlGenerator::ReadResource(CResourceManager*, CResource* resource, CStorage& item, CPackage* package,
                                       uint8_t)
{
    auto* tree = dynamic_cast<CAIVrmlParseTree*>(resource);
    if (!tree) return kResourceFailed;
    const int32_t result = CVRMLGenerator::ReadTree(item, *tree, resource->GetNameText(), package);
    tree->SetSize(tree->ComputeSize());
    return result;
}
