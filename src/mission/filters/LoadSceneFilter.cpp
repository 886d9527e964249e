#include "mission/filters/LoadSceneFilter.h"

#include "core/ClassManager.h"
#include "core/Log.h"
#include "core/Utilities.h"
#include "platform/host/ShownText.h"
#include "script/scene/Scene.h"
#include "storage/ResourceManager.h"
#include "storage/VrmlField.h"
#include "storage/VrmlNode.h"

int32_t CLoadSceneFilter::HandleNode(CVrmlNode& node, CZOVObject*, const std::string&, CAbsGameObjectDB*,
                                     std::vector<CVrmlNode*>&, CZOVObject*& childContext, CZOVObject*,
                                     CZOVObject*& childParent)
{
    childContext = nullptr;
    childParent = nullptr;
    const CVrmlField* field = node.FindField("filename");
    if (!field) {
        LogString("No filename in scene node.", kLogInfo);
        return 0;
    }
    const std::string name = NormalizedKey(field->GetString());
    auto* resources = FindNamedObject<CResourceManager>("ResMgr");
    auto* scene = FindNamedObject<CScene>("Scene");
    const std::string* loaded = scene ? scene->GetName() : nullptr;
    if (name == (loaded ? *loaded : std::string())) return 0;
    if (name.empty()) return 0;
    if (!resources || !scene || resources->LoadResourceInPlace(name, scene, nullptr, nullptr) != 0)
        Log(kLogError, "Scene %s not found.", host::CShownText(name).c_str());
    else
        scene->Load(nullptr);
    return 0;
}
