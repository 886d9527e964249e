#pragma once
// Gives crafts a blob shadow on the ground. Every craft whose "shadowmodel"
// names a packed model (".pmdl") gets its own copy of that model's node,
// laid flat on the terrain below the craft, turned along the ground,
// stretched by the craft's attitude and faded out as the craft climbs; it
// is hidden when no player's view can see the space below the craft. The
// controller is active only while the scene has a ground: each scene event
// with ground raises its activation count, one without sets it to 0. The
// application subscribes its lifecycle sink to the crafts of the database.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "geometry/math/Vector3.h"
#include "god/AbsGameObjectDB.h"
#include "god/Controller.h"
#include "script/scene/Scene.h"

class CCraft;
class CWorldNode;

class CShadowCtrl : public CController, public CGOBLifecycleSink, public CSceneChangeSink {
public:
    static constexpr uint32_t kClassID = 16050;
    static constexpr uint32_t kUpdatePriority = 500;

    // One craft's shadow: its own node (one reference held) and the fade
    // and scale settings copied from the controller.
    class CShadow {
    public:
        explicit CShadow(CCraft* caster) : mpActor(caster) {}
        ~CShadow();
        CShadow(const CShadow&) = delete;
        CShadow& operator=(const CShadow&) = delete;

        void SetStartAlphaHeight(float height);
        void SetEndAlphaHeight(float height);

        CCraft* mpActor = nullptr;
        CWorldNode* mpNode = nullptr;
        CVector3 mLastPos;
        bool mbPlaced = false;          // mLastPos holds a placement
        bool mbPlacementHidden = false;  // the last placement hid it
        float mfHeight = 0.5f;
        float mfFadeSlope = 1.0f / 200.0f;
        float mfStartAlpha = 1.0f;
        float mfEndAlpha = 201.0f;
        float mfMinScale = 0.2f;
        float mfBaseScale = 1.0f;

    private:
        void UpdateSlope();
    };

    CShadowCtrl();
    // Leaves the database's craft events while that database is installed
    // and the scene's events while still joined.
    ~CShadowCtrl() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CController::IsKindOf(classID); }
    uint32_t GetCaps() override { return kCapsFrameUpdate; }
    uint32_t GetUpdatePriority() override { return kUpdatePriority; }

    // Joins the events of "Scene".
    void OnAddedToDatabase() override;
    // Leaves them: the scene may outlive the database, or go before it.
    void OnRemovedFromDatabase() override;
    // Drops every shadow.
    void Cleanup() override;

    // Places the visible shadows, hides the others. 0.
    int32_t Update(float realMs, float gameMs) override;

    // A craft arriving (while active) gets a shadow; a craft destroyed
    // loses its shadow whatever the activation. True.
    bool HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source) override;
    // True.
    bool HandleEvent(CSceneChangeEvent& event, CSceneChangeSource* source) override;

    // The shadow of that craft, made from its "shadowmodel" ("default.pmdl"
    // when empty); false, with no shadow, when the name is not a packed
    // model or the model does not load.
    bool CreateShadow(CCraft* craft);
    // Lays one shadow on the ground below its caster.
    void PlaceShadow(CShadow& shadow);

    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;
    static void AddBuiltinPropertyNames(CPropertyNameSet& names);

    const std::vector<std::unique_ptr<CShadow>>& GetShadows() const { return mShadows; }
    const CShadow* FindShadow(const CCraft* craft) const;
    CScene* GetScene() const { return mpScene; }

private:
    void LeaveScene();
    void CopySettings(CShadow& shadow) const;

    std::vector<std::unique_ptr<CShadow>> mShadows;
    CScene* mpScene = nullptr;
    float mfShadowHeight = 1.0f;
    float mfStartAlphaHeight = 2.0f;
    float mfEndAlphaHeight = 402.0f;
    float mfMinScale = 0.2f;
    float mfBaseScale = 1.0f;

    static CStaticNameSet msBuiltinNames;
};
