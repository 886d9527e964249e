#include "storage/VrmlFilter.h"

#include "core/ClassManager.h"
#include "god/GameObject.h"
#include "storage/VrmlNode.h"

CGameObject* CVrmlFilter::CreateGameObject(uint32_t classID, CVrmlNode& node)
{
    CClassManager* manager = GetClassManager();
    if (!manager) return nullptr;
    CZOVObject* object = manager->CreateObject(classID, nullptr);
    if (!object) return nullptr;
    auto* gameObject = dynamic_cast<CGameObject*>(object);
    if (!gameObject) {
        manager->DestroyObject(object);
        return nullptr;
    }
    // Only a name that is a string names the object: "name 5" has none.
    const CVrmlField* name = node.FindField("name");
    if (name && name->GetKind() == kVrmlFieldString && !name->GetStrings().empty())
        gameObject->SetName(name->GetString());
    return gameObject;
}
