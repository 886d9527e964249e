#pragma once
// The resource generator of console-command scripts ("Console Command
// Scripts", type 1542, extension "con"): it copies a script file's whole
// text into the resource's memory store.
#include <cstdint>

#include "script/ConsoleScript.h"
#include "storage/ResourceGenerator.h"

class CConScriptGenerator : public CStdResGenerator<CConsoleScript> {
public:
    static constexpr uint32_t kClassID = 16044;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CResourceGenerator::IsKindOf(classID);
    }
    const char* GetTypeName() const override { return "Console Command Scripts"; }
    uint16_t GetResTypeID() const override { return CConsoleScript::kResTypeID; }
    const char* GetExtension() const override { return "con"; }

    int32_t ReadResource(CResourceManager* manager, CResource* resource, CStorage& item, CPackage* package,
                         uint8_t flag) override;
};
