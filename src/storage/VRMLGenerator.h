#pragma once
// CVRMLGenerator is the resource generator of "VRML 2.0 Script" ("wrl")
// files: it makes CVrmlParseTree resources for the resource manager, which
// owns it. Loading copies the file into memory with one zero byte after the
// text (so that a last one-byte word is not lost) and reads it with the VRML
// reader; a syntax error fails the load with 1, store errors come up as they
// are.
#include <cstdint>
#include <string>

#include "storage/ResourceGenerator.h"
#include "storage/VrmlParseTree.h"

class CVRMLGenerator : public CStdResGenerator<CVrmlParseTree> {
public:
    static constexpr uint32_t kClassID = 18001;

    CVRMLGenerator() = default;
    ~CVRMLGenerator() override = default;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CResourceGenerator::IsKindOf(classID);
    }

    const char* GetTypeName() const override { return "VRML 2.0 Script"; }
    uint16_t GetResTypeID() const override { return kVrmlScriptResType; }
    const char* GetExtension() const override { return "wrl"; }

    // Reads the item into the (new or emptied) tree and sets the tree's
    // resource size, whatever the read's result.
    int32_t ReadResource(CResourceManager* manager, CResource* resource, CStorage& item, CPackage* package,
                         uint8_t flag) override;
    // Reads the whole item (from its start position) into the tree: 0, a
    // syntax error's 1 or the store's failure. The reader's messages name
    // the item and its pack when a name is given.
    static int32_t ReadTree(CStorage& item, CAbsVrmlParseTree& tree, const std::string& name = std::string(),
                            const CPackage* package = nullptr);
};
