#pragma once
// The template manager ("TemplateMgr") keeps packed models loaded once as
// hidden, disabled actors under the root object "_templates", so later
// objects are built from them without reading the model again. A template's
// model stays pinned in the resource cache while the template lives. As a
// bookmark host it unloads every template loaded after a mark. The game
// object database owns the root and the template actors; the manager holds
// them by handle, so an object the database has destroyed meanwhile is
// simply found gone, and one renumbered by a new machine ID found again.
// It stands with the scene: it builds nodes and models of the 3D engine
// and the geometry, above them.
#include <cstdint>
#include <map>
#include <string>

#include "core/BookmarkHost.h"
#include "core/ImplementsCommands.h"
#include "core/ZOVObject.h"
#include "god/GameObjectHandle.h"

class CActor;
class CResourceManager;
class CSGGameObject;
class CValueList;

// One loaded template: its place in the load order, its actor and the
// name under which the resource cache holds its pinned model (empty when
// nothing was pinned).
struct CTemplateRecord {
    uint32_t sequence = 0;
    CGameObjectHandle actor;
    std::string pinnedName;
};

class CTemplateManager : public CZOVObject, public CImplementsCommands, public CBookmarkHost {
public:
    static constexpr uint32_t kClassID = 16138;
    static constexpr uint32_t kRootChildReserve = 200;

    CTemplateManager() = default;
    ~CTemplateManager() override = default;
    CTemplateManager(const CTemplateManager&) = delete;
    CTemplateManager& operator=(const CTemplateManager&) = delete;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CZOVObject::IsKindOf(classID); }

    // Finds "_templates" in the database (reused as it is) or makes it: a
    // hidden, disabled scene-graph object with a root node, added at the top
    // level. 0, or 100 when the object or its node cannot be made.
    int32_t Init();
    // Loads the packed model as a template: 0 (also when a template of that
    // file title is loaded already, with a warning), 1 for a bad ID, a model
    // that cannot be instanced or no root (Init not run, or the root gone),
    // 100 when an object cannot be made, else the resource manager's code.
    int32_t LoadTemplateResource(const std::string& resourceID);
    // Unloads every template: its model unpinned, its actor destroyed.
    void UnloadAllTemplates();

    // "LoadTemplate" (alias "ltmpl"): exactly one argument, else 702; an ID
    // without a file title is reported and answers 0.
    static int32_t LoadTemplate(void* owner, CValueList& arguments, std::string& errorText, int32_t& errorArgument);
    int32_t RegisterCommands(CCommandSource* source) override;
    int32_t UnregisterCommands(CCommandSource* source) override;

    // Unloads the templates whose sequence number is at least the mark.
    void GoToBookmark(uint32_t mark) override;
    uint32_t GetBookmarkPosition() override { return mSequence + 1; }

    // Inspection.
    size_t GetTemplateCount() const { return mTemplates.size(); }
    CSGGameObject* GetRoot() const;

private:
    // "ResMgr", looked up on first use and kept.
    CResourceManager* GetResourceManager();
    // Unpins the record's model and destroys its actor.
    void Unload(const CTemplateRecord& record);

    uint32_t mSequence = 0;
    CGameObjectHandle mRoot;
    std::map<std::string, CTemplateRecord> mTemplates;
    CResourceManager* mpResourceManager = nullptr;
};
