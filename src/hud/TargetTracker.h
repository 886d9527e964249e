#pragma once
// CTargetTracker follows one actor on the screen. While the actor is in view
// a marker model stands over it, scaled by the actor's apparent size and
// spinning, with a health and a shield gauge beside it; while it is behind
// the camera or off the screen an arrow model on the screen edge points
// towards it, with a second pair of gauges. The tracker holds one reference
// on each of its two models (children of its own node). The gauges are game
// objects of their own: the tracker makes them and, once it joins the
// database, hands them to it as its children; until then it owns them.
// The tracked actor is held by handle, so an actor destroyed between frames
// is simply no target at the next update; the owner craft is a plain
// pointer (the page that carries the tracker lives under it).
#include <cstdint>
#include <string>

#include "god/GameObjectHandle.h"
#include "hud/ScreenWidget.h"

class CAbsGauge;
class CActor;
class CCameraView;
class CCraft;
class CPropertySet;
class CWorldNode;

class CTargetTracker : public CScreenWidget {
public:
    static constexpr uint32_t kClassID = 16039;
    // A target whose radius covers this many pixels is drawn at scale 1.
    static constexpr float kUnitScalePixels = 50.0f;

    CTargetTracker();
    ~CTargetTracker() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CScreenWidget::IsKindOf(classID); }

    // Releases the models; gauges the database does not hold yet go too.
    void Cleanup() override;
    // The database takes each gauge as the tracker's child when no object
    // has its name yet.
    void OnAddedToDatabase() override;

    // --- Properties: "minscale", "maxscale", "rotationspeed" (degrees per
    // second), "target" (a game-object name), "depth"; the stored
    // "ArrowModel", "TargetModel" and the "tt_..." gauge properties ---
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;
    static void AddBuiltinPropertyNames(CPropertyNameSet& names);

    // The panel's scale does not reach the tracker: it scales its models
    // by the viewport itself.
    using CSGGameObject::SetScale;
    void SetScale(const CVector3&, bool) override {}
    bool NeedsUpdate() override { return true; }
    // Places marker, arrow and gauges for the frame; a paused frame (game
    // time 0) changes nothing.
    void Update(float realMs, float gameMs) override;
    // Stored, and passed to the gauges; 1 when a gauge refused, 2 (and
    // nothing changes) for a point that is no finite number.
    int32_t SetPosition(float x, float y) override;
    int32_t SetSize(float height, float width) override;
    void SetDepth(float depth) override;
    // Loads the models, hides the child objects and clears the target.
    void ApplyProperties() override;
    // The widget's show, then the gauges are shown on the panel, hidden.
    int32_t Show(int32_t panel) override;
    void Hide(int32_t panel) override;

    // Where an actor is drawn in a view, as a tracker places its marker and
    // arrow: the projected centre (an actor behind the eye mirrored in
    // front of it, so that the centre's direction from the screen's middle
    // still points towards it), the pixels its bounding radius covers
    // (0 when behind), and whether it is behind or off the screen. False
    // when the actor has no place at all (in the camera plane, or a point
    // that is no number).
    struct SScreenPlace {
        CVector3 screen;
        float pixelRadius = 0.0f;
        bool behind = false;
        bool onScreen = false;
    };
    static bool PlaceOnScreen(const CCameraView& view, CActor& actor, SScreenPlace& place);

    // --- The tracker's operations ---
    // A null actor hides everything.
    virtual void SetTarget(CActor* actor);
    // The tracked actor; null when none or gone.
    virtual CActor* GetTarget() const;
    // Hides marker, arrow and the four gauges.
    virtual void HideAllModels();

    void SetOwnerCraft(CCraft* craft) { mpOwnerCraft = craft; }
    CCraft* GetOwnerCraft() const { return mpOwnerCraft; }
    // Builds the four gauges from the "tt_ons_health_", "tt_offs_health_",
    // "tt_ons_shield_" and "tt_offs_shield_" properties; a set made before
    // is destroyed first.
    void CreateGauges();
    void SetOnScreenHidden(bool hidden);
    void SetOffScreenHidden(bool hidden);
    // An instance of the model the property names, one reference held, hung
    // under the widget's node; null when the property is empty or the model
    // cannot be had (logged).
    CWorldNode* LoadModelProperty(const std::string& name);
    // For a tracker made before play and placed in play: makes now the
    // instances of the models "ArrowModel" and "TargetModel" name (those in
    // memory), and room for them under the widget's node. The next
    // ApplyProperties hangs an instance whose model its
    // property still names instead of making one; the others go then.
    void ReadyModels();
    bool HasReadyModels() const { return mReadyModels[0].pNode || mReadyModels[1].pNode; }
    // A gauge of the class the set's "class" names, with the set's
    // properties, the name, and a size from "width" and "height" in design
    // units (none when either does not read as a number). Null when the
    // class is no gauge.
    CAbsGauge* CreateGauge(CPropertySet* properties, const std::string& name);
    // Adds to the set every property of the map (the tracker's, gathered
    // once for all its gauges) whose name holds the prefix, named by what
    // follows the prefix's first occurrence.
    static void CollectPrefixedProperties(const CPropertyMap& properties, CPropertySet& target,
                                          const std::string& prefix);

    // --- Inspection ---
    CWorldNode* GetArrowNode() const { return mpArrowNode; }
    CWorldNode* GetTargetNode() const { return mpTargetNode; }
    CAbsGauge* GetOnScreenHealthGauge() const { return mpGauges[kOnScreenHealth]; }
    CAbsGauge* GetOffScreenHealthGauge() const { return mpGauges[kOffScreenHealth]; }
    CAbsGauge* GetOnScreenShieldGauge() const { return mpGauges[kOnScreenShield]; }
    CAbsGauge* GetOffScreenShieldGauge() const { return mpGauges[kOffScreenShield]; }
    float GetMinScale() const { return mfMinScale; }
    float GetMaxScale() const { return mfMaxScale; }
    float GetSpinAngle() const { return mfSpinAngle; }
    uint32_t GetTrackerPanel() const { return mulPanel; }

    // Defined with the folder's registrations.
    static CStaticNameSet msBuiltinNames;

protected:
    // The gauges, in the order the tracker passes calls on to them.
    enum EGauge { kOnScreenHealth, kOffScreenHealth, kOnScreenShield, kOffScreenShield, kGaugeCount };

    // The tracker's own hiding of its models and gauges (not overridable).
    void HideTrackerModels();
    // The view of the tracker's panel; null when the engine has none.
    CCameraView* FindView() const;
    static void SetNodeHidden(CSGNode* node, bool hidden);
    static void SetGaugeHidden(CAbsGauge* gauge, bool hidden);
    // Gives back the reference on a model node and clears the field.
    static void DropModel(CWorldNode*& node);

    // An instance made ahead, one reference held, hung nowhere yet.
    struct SReadyModel {
        CWorldNode* pNode = nullptr;
        std::string strModel;
    };
    // The ready instance when the property still names its model, else
    // one loaded now; the ready one goes either way.
    CWorldNode* TakeModelProperty(const char* name, SReadyModel& ready);
    void DropReadyModels();

    CWorldNode* mpArrowNode = nullptr;
    CWorldNode* mpTargetNode = nullptr;
    CCraft* mpOwnerCraft = nullptr;

private:
    // Marker placement, scale and spin, and the edge test; true when the
    // marker reaches over a screen edge.
    bool PlaceMarker(const CCameraView& view, const CVector3& screen, float pixelRadius, float gameMs);
    // The arrow on the screen edge towards the projected point.
    void PlaceArrow(const CCameraView& view, const CVector3& screen);
    // Gauge values from the target's hit points.
    void UpdateGaugeValues(CActor* target);
    // Destroys the gauges the tracker still owns, and with databaseGauges
    // those it handed to the database too.
    void DestroyGauges(bool databaseGauges);

    CGameObjectHandle mTarget;
    // Arrow, then target.
    SReadyModel mReadyModels[2];
    CAbsGauge* mpGauges[kGaugeCount] = {};
    // Gauges the database does not hold yet: the tracker destroys them.
    bool mbGaugeOwned[kGaugeCount] = {};
    // The gauges the database took, found again by Net ID.
    CGameObjectHandle mGaugeHandles[kGaugeCount];
    float mfRotationSpeed = 2.7925267f;
    float mfMinScale = 0.5f;
    float mfMaxScale = 2.5f;
    uint32_t mulPanel = 0;
    float mfSpinAngle = 0.0f;
    float mfX = 0.0f;
    float mfY = 0.0f;
};
