#pragma once
// CScene holds a scene description (its keys as properties) and what a
// loaded scene keeps while the game runs: a table of level-of-detail
// distance lists by lower-cased object or class name, three multipliers, a
// radial gravity field and a terrain flag. It tells the engine about scene
// changes through its CSceneChangeEvent source, and applies the lists to new
// scene-graph objects as the database's lifecycle sink for class 15005.
//
// The game's main scene is created at initialisation and registered as
// "Scene". A scene is never kept in the resource cache: its last release
// destroys it. Unloading empties the description and the table but keeps
// the multipliers, the terrain flag and the name.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/EventSource.h"
#include "core/PropertySet.h"
#include "core/ZOVObject.h"
#include "geometry/math/Vector3.h"
#include "god/GameObjectClass.h"
#include "script/scene/SceneEvents.h"
#include "storage/Resource.h"

class CGameObject;
class CScene;
class CStorage;

class CScene : public CResource,
               public CZOVObject,
               public CPropertySet,
               public CSceneChangeSource,
               public CGOBLifecycleSink {
public:
    static constexpr uint32_t kClassID = 16029;
    static constexpr uint16_t kResTypeID = 0x0F02;
    // The far distance every applied list gets.
    static constexpr float kFarLODDistance = 8000.0f;
    // An inner radius of exactly this value means radial gravity is off.
    static constexpr float kGravityOff = -1.0f;

    // Key names shared with the loader.
    static const char* const kLODClassKey;            // "lodclass"
    static const char* const kRadialGravityCenterKey;  // "radialgravitycenter"
    static const char* const kRadialGravityValuesKey;  // "radialgravityvalues"

    explicit CScene(CResourceGenerator* generator = nullptr);
    // Sends kGoingAway, then empties the table.
    ~CScene() override;

    // --- Resource ---
    uint16_t GetResTypeID() const override { return kResTypeID; }
    // Empties the properties and the table and switches radial gravity off.
    void Unload() override;
    bool IsPurgeable() const override { return false; }

    // --- Object ---
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CZOVObject::IsKindOf(classID); }
    void Cleanup() override { Unload(); }

    // --- Description ---
    // Reads key=value lines; on success they replace all properties (0),
    // else the reader's result and nothing changes. Does not apply them.
    int32_t ReadDescription(CStorage& storage);

    // --- Level of detail ---
    void ClearObjectList();
    // Turns every property that is not a reserved key into a list of
    // distances in the target's table (this scene's own without a target),
    // emptied first when asked. 0, or 100 when memory runs out (this
    // scene's table is then emptied).
    int32_t CollectObjectLODs(bool emptyFirst, CScene* target);
    // Applies "terrainlods", scaled by the terrain multiplier, to the named
    // scene graph's root. 0 (also without the list), 1 when the name is no
    // scene graph.
    int32_t ApplyTerrainLODs(const std::string& sceneGraphName);
    // The class's list (trimmed, lower-cased), unscaled. 1 when the object
    // has a parent, has no node or the class has no list.
    int32_t SetObjectLODs(CGameObject* object, const std::string& className);
    // The given list, unscaled. 1 when the object has a parent or no node.
    int32_t SetDefaultObjectLODs(CGameObject* object, const std::vector<float>& distances);
    // The list stored under a key exactly as given, or null.
    const std::vector<float>* FindObjectLODs(const std::string& key) const;
    const std::map<std::string, std::vector<float>>& GetObjectLODTable() const { return m_objectLODs; }

    float GetZoomMultiplier() const { return m_fZoomMultiplier; }
    void SetZoomMultiplier(float multiplier) { m_fZoomMultiplier = multiplier; }
    float GetBaseMultiplier() const { return m_fBaseMultiplier; }
    void SetBaseMultiplier(float multiplier) { m_fBaseMultiplier = multiplier; }
    float GetTerrainMultiplier() const { return m_fTerrainMultiplier; }
    void SetTerrainMultiplier(float multiplier) { m_fTerrainMultiplier = multiplier; }

    // The database's lifecycle events: a scene-graph object added to it
    // takes its list ("lodclass", else "defaultlods"). Always true.
    bool HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source) override;
    bool HandleGameObjectEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source);

    // --- Radial gravity ---
    // 1 when it is off (out untouched); else 0 and the acceleration at the
    // point: away from the centre for a positive strength.
    int32_t GetGravityAt(const CVector3& point, CVector3& out) const;
    void SetRadialGravityCenter(const CVector3& center) { m_gravityCenter = center; }
    const CVector3& GetRadialGravityCenter() const { return m_gravityCenter; }
    void SetRadialGravityValues(float innerRadius, float innerStrength, float outerRadius, float outerStrength);
    float GetInnerRadius() const { return m_fInnerRadius; }

    bool GetTerrainFlag() const { return m_bTerrain; }
    void SetTerrainFlag(bool terrain) { m_bTerrain = terrain; }

    // --- Loading ---
    // Applies the description to the running game: clears the database,
    // applies "common.scene" first, turns the keys into command lines and
    // settings, runs the start scripts, tells the sinks where it stands and
    // sets the database's bookmark "scene_bookmark". The outer scene is
    // given only when the common scene is applied on another's behalf. 0,
    // or 1 when a terrain model the description names could not be loaded
    // (the rest is applied all the same).
    int32_t Load(CScene* outer);
    // Runs one line through "ScriptEngine": its result, 1 without one.
    int32_t RunCommand(const std::string& line);
    // The terrain flag from the key "terrain"; each missing world limit
    // becomes -25000.0 (minimum) or 25000.0 (maximum). 0.
    int32_t ApplyWorldLimitDefaults();

    // Returns the database to "scene_bookmark" (0 without it) and takes
    // every projectile out of play through "ProjectileCtrl"'s clean-up.
    int32_t RollbackToSceneBookmark();

    // Sends a scene-change event about this scene through the source.
    void SendSceneEvent(uint8_t kind, CSceneChangeSource& source);

private:
    // One key of the load's key loop.
    void ApplyKey(const std::string& key, const CValue& value, CSceneChangeSource& events);
    void LoadTerrainItems(const std::string& items, int drawOrder, const char* flagName);
    void RunStartScripts(const std::string& names);
    void ApplyLODs(CGameObject* object, const std::vector<float>& distances);
    void SwitchGravityOff();

    bool m_bTerrain = false;
    // Set by a load whose terrain model could not be loaded.
    bool m_bTerrainFailed = false;
    std::map<std::string, std::vector<float>> m_objectLODs;
    float m_fZoomMultiplier = 1.0f;
    float m_fBaseMultiplier = 1.0f;
    float m_fTerrainMultiplier = 1.0f;
    CVector3 m_gravityCenter;
    float m_fInnerRadius = kGravityOff;
    float m_fInnerStrength = 0.0f;
    float m_fOuterRadius = 0.0f;
    float m_fOuterStrength = 0.0f;
};
