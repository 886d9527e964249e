#pragma once
// The resource generator of AI definition files ("VRML 2.0 Script for AI",
// extension "ai"): it makes CAIVrmlParseTree resources and reads them as
// the VRML generator reads its trees.
#include <cstdint>

#include "ai/AIVrmlParseTree.h"
#include "storage/ResourceGenerator.h"

class CAIVrmlGenerator : public CStdResGenerator<CAIVrmlParseTree> {
public:
    static constexpr uint32_t kClassID = 20400;

    CAIVrmlGenerator() = default;
    ~CAIVrmlGenerator() override = default;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CResourceGenerator::IsKindOf(classID);
    }

    const char* GetTypeName() const override { return "VRML 2.0 Script for AI"; }
    uint16_t GetResTypeID() const override { return kAIVrmlScriptResType; }
    const char* GetExtension() const override { return "ai"; }

    // Reads the item into the tree and sets the tree's resource size,
    // whatever the read's result: 0, a syntax error's 1 or the store's code.
    int32_t ReadResource(CResourceManager* manager, CResource* resource, CStorage& item, CPackage* package,
                         uint8_t flag) override;
};
