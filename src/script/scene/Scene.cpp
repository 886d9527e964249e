#include "script/scene/Scene.h"

#include <algorithm>
#include <new>

#include "core/ClassManager.h"
#include "core/Utilities.h"
#include "core/ValueList.h"
#include "engine3d/SGGameObject.h"
#include "engine3d/SGNode.h"
#include "engine3d/Scenegraph.h"
#include "god/AbsGameObjectDB.h"
#include "god/GameObject.h"
#include "storage/Storage.h"

const char* const CScene::kLODClassKey = "lodclass";
const char* const CScene::kRadialGravityCenterKey = "radialgravitycenter";
const char* const CScene::kRadialGravityValuesKey = "radialgravityvalues";

namespace {

// Keys of a description that are settings, never level-of-detail lists
// (compared lower-cased); keys beginning with "water" are settings too.
const char* const kReservedKeys[] = {
    "packages", "startscripts", "enablefog", "fogtype", "fogcolor", "fogdensity", "fogstart", "fogend",
    "enableambient", "ambientcolor", "backcolor", "nearclip", "farclip", "env", "terrain", "models", "rendopts",
    "worldlimitminx", "worldlimitminy", "worldlimitminz", "worldlimitmaxx", "worldlimitmaxy", "worldlimitmaxz",
    "supertilelod", "terrainexplosion", "terrainexplosionclass", "powerwaveexplosionclass", "terrainhititem",
    "planeexplosionclass", "planehititem", "bombletterrainexplosion", "bombletplaneexplosion", "gravity",
    "envoffset", "maxtargetdistance", "reflexclear", "reflexlist", "talnshieldtexture", "waterholetexture",
    "waterholesize", "waterholeholesize", "waterholeelevation", "suntexture", "sunelevation", "sunxfar",
    "sunxnear", "suny", "sunphi", "suntheta", "sunfade1", "sunfade2", "radialgravitycenter",
    "radialgravityvalues"};

bool IsReservedKey(const std::string& key)
{
    if (key.compare(0, 5, "water") == 0) return true;
    return std::any_of(std::begin(kReservedKeys), std::end(kReservedKeys),
                       [&key](const char* reserved) { return key == reserved; });
}

// The list with every distance but the last scaled by all, the last by last.
std::vector<float> Scaled(const std::vector<float>& distances, float all, float last)
{
    std::vector<float> scaled(distances);
    for (size_t i = 0; i < scaled.size(); ++i) scaled[i] *= (i + 1 == scaled.size()) ? last : all;
    return scaled;
}

CSGNode* NodeOf(CGameObject* object)
{
    auto* sceneObject = dynamic_cast<CSGGameObject*>(object);
    return sceneObject ? sceneObject->GetNode() : nullptr;
}

}  // namespace

CScene::CScene(CResourceGenerator* generator) : CResource(generator) {}

CScene::~CScene()
{
    SendSceneEvent(CSceneChangeEvent::kGoingAway, *this);
    ClearObjectList();
}

void CScene::Unload()
{
    CZOVObject::Cleanup();
    SetSize(0);
    RemoveAllProperties();
    ClearObjectList();
    SetSize(static_cast<uint32_t>(sizeof(CScene)));
    SwitchGravityOff();
}

void CScene::SwitchGravityOff()
{
    m_fInnerRadius = kGravityOff;
    m_fInnerStrength = 0.0f;
    m_fOuterRadius = 0.0f;
    m_fOuterStrength = 0.0f;
    m_gravityCenter = CVector3();
}

int32_t CScene::ReadDescription(CStorage& storage)
{
    CKeyValueMap pairs;
    const int32_t result = ReadKeyValueLines(storage, pairs);
    if (result != 0) return result;
    RemoveAllProperties();
    // Equal keys come in file order: the last one's value stays.
    for (const auto& [key, value] : pairs) SetProperty(key, value);
    return 0;
}

// --- Level of detail ---

void CScene::ClearObjectList() { m_objectLODs.clear(); }

int32_t CScene::CollectObjectLODs(bool emptyFirst, CScene* target)
{
    CScene& into = target ? *target : *this;
    if (emptyFirst) into.ClearObjectList();
    CPropertyMap properties;
    GetProperties(properties);
    try {
        CValueList parts;
        for (const auto& [name, value] : properties) {
            const std::string key = NormalizedKey(name);
            if (IsReservedKey(key)) continue;
            parts.Split(value.ToString(), ',', 1, 1);
            if (parts.GetCount() == 0) continue;
            std::vector<float>& list = into.m_objectLODs[key];
            list.clear();
            for (uint32_t i = 0; i < parts.GetCount(); ++i) {
                const CValue& part = parts.GetAt(i);
                list.push_back(part.IsNumeric() ? part.AsFloat() : 0.0f);
            }
        }
    } catch (const std::bad_alloc&) {
        ClearObjectList();
        return 100;
    }
    return 0;
}

const std::vector<float>* CScene::FindObjectLODs(const std::string& key) const
{
    auto found = m_objectLODs.find(key);
    return found == m_objectLODs.end() ? nullptr : &found->second;
}

void CScene::ApplyLODs(CGameObject* object, const std::vector<float>& distances)
{
    if (CSGNode* node = NodeOf(object)) node->SetLODDistances(distances, true, kFarLODDistance);
}

int32_t CScene::ApplyTerrainLODs(const std::string& sceneGraphName)
{
    const std::vector<float>* list = FindObjectLODs("terrainlods");
    if (!list) return 0;
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    auto* graph = database ? dynamic_cast<CScenegraph*>(database->FindObjectByName(sceneGraphName)) : nullptr;
    if (!graph) return 1;
    CSGNode* root = graph->GetRootNode();
    if (!root) return 0;
    if (m_fTerrainMultiplier == 1.0f)
        root->SetLODDistances(*list, true, kFarLODDistance);
    else
        root->SetLODDistances(Scaled(*list, m_fTerrainMultiplier, 1.0f), true, kFarLODDistance);
    return 0;
}

int32_t CScene::SetObjectLODs(CGameObject* object, const std::string& className)
{
    if (!object || object->GetParent() || !NodeOf(object)) return 1;
    const std::vector<float>* list = FindObjectLODs(NormalizedKey(className));
    if (!list) return 1;
    ApplyLODs(object, *list);
    return 0;
}

int32_t CScene::SetDefaultObjectLODs(CGameObject* object, const std::vector<float>& distances)
{
    if (!object || object->GetParent() || !NodeOf(object)) return 1;
    ApplyLODs(object, distances);
    return 0;
}

bool CScene::HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source)
{
    return HandleGameObjectEvent(event, source);
}

bool CScene::HandleGameObjectEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource*)
{
    if (event.ucKind != CGOBLifecycleEvent::kAdded || !event.pObject) return true;
    auto* object = dynamic_cast<CSGGameObject*>(event.pObject);
    if (!object || !object->TakesSceneLODs()) return true;

    const std::vector<float>* list = nullptr;
    const CValue& lodClass = object->GetProperty(kLODClassKey);
    const std::string className = lodClass.IsEmpty() ? std::string() : lodClass.ToString();
    if (!className.empty()) {
        // Looked up as written: capitals find nothing.
        list = FindObjectLODs(className);
    } else if (object->GetParent()) {
        return true;
    }
    if (!list) list = FindObjectLODs("defaultlods");
    if (!list) return true;
    if (m_fZoomMultiplier == 1.0f && m_fBaseMultiplier == 1.0f)
        ApplyLODs(object, *list);
    else
        ApplyLODs(object, Scaled(*list, m_fZoomMultiplier * m_fBaseMultiplier, m_fZoomMultiplier));
    return true;
}

// --- Radial gravity ---

void CScene::SetRadialGravityValues(float innerRadius, float innerStrength, float outerRadius, float outerStrength)
{
    m_fInnerRadius = innerRadius;
    m_fInnerStrength = innerStrength;
    m_fOuterRadius = outerRadius;
    m_fOuterStrength = outerStrength;
}

int32_t CScene::GetGravityAt(const CVector3& point, CVector3& out) const
{
    if (m_fInnerRadius == kGravityOff) return 1;
    const CVector3 offset = point - m_gravityCenter;
    const float length = offset.Length();
    if (length == 0.0f) {
        out = offset;
        return 0;
    }
    const CVector3 direction = offset * (1.0f / length);
    float strength;
    if (m_fInnerRadius == m_fOuterRadius || length <= 0.0f || length <= m_fInnerRadius)
        strength = m_fInnerStrength;
    else if (length < m_fOuterRadius)
        strength = m_fInnerStrength + (m_fOuterStrength - m_fInnerStrength) * (length - m_fInnerRadius) /
                                          (m_fOuterRadius - m_fInnerRadius);
    else
        strength = m_fOuterStrength;
    out = direction * strength;
    return 0;
}

// --- Events and rollback ---

void CScene::SendSceneEvent(uint8_t kind, CSceneChangeSource& source)
{
    CSceneChangeEvent event;
    event.pScene = this;
    event.ucKind = kind;
    source.SendEvent(event);
}

int32_t CScene::RollbackToSceneBookmark()
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (!database || database->HasBookmark("scene_bookmark") == 0) return 0;
    const int32_t result = database->RevertToBookmark("scene_bookmark");
    if (result != 0) return result;
    if (CZOVObject* projectiles = FindNamedObject<CZOVObject>("ProjectileCtrl")) projectiles->Cleanup();
    return 0;
}
