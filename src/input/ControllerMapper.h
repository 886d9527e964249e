#pragma once
// The controller mapper ("Mapper") loads controller maps, keeps one stack of
// maps per controller (0 and 1) and applies the top map of a stack to that
// controller's pad-button bindings in the input manager's router. It offers
// nine console commands. The maps it loaded are held by one resource
// reference each and given back to the resource manager when the mapper
// goes; bindings a map made stay in the router until something unbinds them.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/CommandSource.h"
#include "core/ImplementsCommands.h"
#include "core/ZOVObject.h"

class CControllerMap;
class CInputManager;
class CResourceManager;
class CScriptEngine;
class CValueList;

class CControllerMapper : public CZOVObject, public CImplementsCommands {
public:
    static constexpr uint32_t kClassID = 16128;
    static constexpr uint32_t kControllerCount = 2;

    CControllerMapper() = default;
    // Releases every loaded map through the resource manager it found.
    ~CControllerMapper() override;
    CControllerMapper(const CControllerMapper&) = delete;
    CControllerMapper& operator=(const CControllerMapper&) = delete;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CZOVObject::IsKindOf(classID); }

    // A map is named with or without the ".ctrl" of its file; its key is the
    // lower-cased file title. Loads the map unless its key is loaded: 0, or
    // the manager's code after a line naming the map and why it failed.
    int32_t LoadControllerMap(const std::string& name);
    int32_t UnloadControllerMap(const std::string& name);
    int32_t UnloadAllControllerMaps();
    // Apply and clear leave the stacks as they are: 0, or 1 when the map
    // cannot be found or loaded.
    int32_t ApplyControllerMap(const std::string& name, uint32_t controller);
    int32_t ClearControllerMap(const std::string& name, uint32_t controller);
    // The stack operations answer 1, with a line, for a controller other
    // than 0 and 1.
    int32_t PushControllerMap(const std::string& name, uint32_t controller);
    int32_t PopToLastControllerMap(uint32_t controller);
    int32_t PopControllerMapsToDepth(uint32_t depth, uint32_t controller);
    int32_t PopAllControllerMaps(uint32_t controller);
    // 1 for a bad controller.
    uint32_t GetMapStackDepth(uint32_t controller) const;
    int32_t ShowMapStacks() const;
    // Whether that button of that controller's pad is held now; false when
    // the pad or the button name is unknown.
    bool ConfigureJoystick(const std::string& buttonName, uint32_t controller);

    int32_t RegisterCommands(CCommandSource* source) override;
    int32_t UnregisterCommands(CCommandSource* source) override;

    // Inspection: the stack of a controller, bottom first.
    const std::vector<CControllerMap*>& GetMapStack(uint32_t controller) const { return mStacks[controller & 1]; }
    size_t GetLoadedCount() const { return mMaps.size(); }

private:
    // Found on first use and kept.
    CResourceManager* GetResourceManager();
    CInputManager* GetInputManager();
    CScriptEngine* GetScriptEngine();

    CControllerMap* Find(const std::string& name) const;
    // Found, or loaded.
    CControllerMap* FindOrLoad(const std::string& name);
    void ResetDevices();
    void ApplyTo(CControllerMap* map, uint32_t controller);
    void UnapplyFrom(CControllerMap* map, uint32_t controller);
    // Removes the top, un-applies it and applies the new top, if any.
    void PopOne(uint32_t controller);
    void RemoveFromStacks(const CControllerMap* map);
    void Release(CControllerMap* map);

    static int32_t ParseController(const CValueList& arguments, uint32_t index, uint32_t& controller,
                                   int32_t& errorArgument);
    static int32_t LoadMapCommand(void* owner, CValueList& arguments, std::string& errorText, int32_t& errorArgument);
    static int32_t UnloadMapCommand(void* owner, CValueList& arguments, std::string& errorText,
                                    int32_t& errorArgument);
    static int32_t UnloadAllMapsCommand(void* owner, CValueList& arguments, std::string& errorText,
                                        int32_t& errorArgument);
    static int32_t ApplyMapCommand(void* owner, CValueList& arguments, std::string& errorText, int32_t& errorArgument);
    static int32_t ClearMapCommand(void* owner, CValueList& arguments, std::string& errorText, int32_t& errorArgument);
    static int32_t PushMapCommand(void* owner, CValueList& arguments, std::string& errorText, int32_t& errorArgument);
    static int32_t PopMapCommand(void* owner, CValueList& arguments, std::string& errorText, int32_t& errorArgument);
    static int32_t PopToLastMapCommand(void* owner, CValueList& arguments, std::string& errorText,
                                       int32_t& errorArgument);
    static int32_t ShowMapStacksCommand(void* owner, CValueList& arguments, std::string& errorText,
                                        int32_t& errorArgument);
    static const SCommandTableEntry kCommands[];

    std::map<std::string, CControllerMap*> mMaps;
    std::vector<CControllerMap*> mStacks[kControllerCount];
    CResourceManager* mpResourceManager = nullptr;
    CInputManager* mpInputManager = nullptr;
    CScriptEngine* mpScriptEngine = nullptr;
};
