#pragma once
// Controller maps ("Controller Map", type 0x0B02, extension "ctrl") bind pad
// buttons to console commands and carry two small console scripts, one run
// when the map is applied to a controller and one run when it is removed.
// CControllerMap is the resource of one map; CControllerMapGenerator reads
// it for the resource manager, which finds the generator by its type and
// extension. The controller mapper keeps the maps and applies them.
#include <cstdint>
#include <string>
#include <vector>

#include "core/ValueList.h"
#include "input/InputRouter.h"
#include "storage/Resource.h"
#include "storage/ResourceGenerator.h"

class CCommandSource;
class CStorage;

class CControllerMap : public CResource {
public:
    static constexpr uint16_t kResTypeID = 0x0B02;
    // The button number of a name that is not in the table.
    static constexpr uint32_t kNoButton = 255;

    // One binding: a pad button's press (or release) runs the command with
    // the arguments, all kept as written.
    struct SEntry {
        uint8_t button = 0;
        uint8_t press = 0;
        std::string command;
        CValueList arguments;
        // The entry's binding for each controller, made as the map is read
        // (its arguments filled in for that controller): a map applied in
        // play binds these and copies nothing.
        CInputRouter::BindingPtr bound[CInputRouter::kControllerCount];
    };

    CControllerMap() = default;

    uint16_t GetResTypeID() const override { return kResTypeID; }
    // Empties the bindings and both procedures.
    void Unload() override;

    // Reads a map file: 0, 1 after a reported error (what was read before it
    // stays), 100 when an entry cannot be allocated.
    int32_t Parse(CStorage& item);
    // Binds the entries to controller c (with "$ctrlnum" and "$player"
    // filled in for it), then runs the common map lines and the map
    // procedure through the command source. 0.
    int32_t Apply(CInputRouter& router, CCommandSource* script, uint32_t controller);
    // Unbinds the entries of controller c and runs the unmap procedure. 0.
    int32_t Unapply(CInputRouter& router, CCommandSource* script, uint32_t controller);

    const std::vector<SEntry>& GetEntries() const { return mEntries; }
    const std::vector<std::string>& GetMapProc() const { return mMapProc; }
    const std::vector<std::string>& GetUnmapProc() const { return mUnmapProc; }

    // The pad button of a name (any case, blanks around it ignored), or
    // kNoButton. The first lookup (or the first parse) also reads the common
    // map lines, once.
    static uint32_t GetButtonNumber(const std::string& name);
    // The lines of "dualshock.con" every applied map runs first; empty when
    // that script was not there at the first need.
    static const std::vector<std::string>& GetCommonLines();

private:
    int32_t Fail(uint8_t level, const char* message, uint32_t line);

    std::vector<SEntry> mEntries;
    std::vector<std::string> mMapProc;
    std::vector<std::string> mUnmapProc;
};

class CControllerMapGenerator : public CStdResGenerator<CControllerMap> {
public:
    static constexpr uint32_t kClassID = 16127;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CResourceGenerator::IsKindOf(classID);
    }
    const char* GetTypeName() const override { return "Controller Map"; }
    uint16_t GetResTypeID() const override { return CControllerMap::kResTypeID; }
    const char* GetExtension() const override { return "ctrl"; }

    // CControllerMap::Parse of the item.
    int32_t ReadResource(CResourceManager* manager, CResource* resource, CStorage& item, CPackage* package,
                         uint8_t flag) override;
};
