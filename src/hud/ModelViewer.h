#pragma once
// CModelViewer shows a three-dimensional model inside a screen rectangle:
// either turning freely (its "rotationspeed" about the vertical axis on top
// of a fixed "roll", "pitch" and "yaw"), or turned the way the player of its
// panel sees a tracked object. Unlike the other widgets it hangs under the
// panel's scene, not its overlay: the model is placed far enough in front
// of the view that its bound fills the rectangle. The viewer holds one
// reference on its model (a child of its own node); the tracked object is
// held by handle, so one destroyed meanwhile hides the viewer.
#include <cstdint>
#include <string>

#include "geometry/math/Matrix3.h"
#include "god/GameObjectHandle.h"
#include "hud/ScreenWidget.h"

class CWorldNode;

class CModelViewer : public CScreenWidget {
public:
    static constexpr uint32_t kClassID = 16060;

    CModelViewer();
    ~CModelViewer() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CScreenWidget::IsKindOf(classID); }

    // Drops the model, then the widget's clean-up.
    void Cleanup() override;
    // A new "model" after the first ApplyProperties reloads and lays out
    // again; then the attribute event as for every object.
    void OnPropertyChanged(const std::string& name, const CValue& value) override;

    // --- Properties: "rotationspeed" (degrees per second), "roll",
    // "pitch", "yaw" (degrees), "depth"; the stored "Model" ---
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;

    using CSGGameObject::SetScale;
    void SetScale(const CVector3&, bool) override {}
    bool NeedsUpdate() override { return true; }
    // Turns the model: tracking mode with a tracked object, else free mode.
    void Update(float realMs, float gameMs) override;
    // The rectangle's centre and size in panel pixels (no new layout); 2
    // for values that are not finite numbers.
    int32_t SetPosition(float x, float y) override;
    int32_t SetSize(float height, float width) override;
    // Loads the "Model" model and gives it its first rotation.
    void ApplyProperties() override;
    // The widget's show, then the layout for the panel.
    int32_t Show(int32_t panel) override;
    bool IsScreenSpace() override { return false; }

    // --- The viewer's operations ---
    // A null object hides the viewer; another shows it.
    void SetTrackedObject(CSGGameObject* object);
    // Places the model so that its bound fills the rectangle.
    void Layout();
    // The correction that turns the model for its place in the view.
    void ComputeViewCorrection();
    // The free-mode rotation: yaw (with the spin), roll, pitch.
    void ApplyRotation();

    // --- Inspection ---
    CWorldNode* GetModelNode() const { return mpModelNode; }
    const CMatrix3& GetViewCorrection() const { return mViewCorrection; }
    CSGGameObject* GetTrackedObject() const;

    // Defined with the folder's registrations.
    static CStaticNameSet msBuiltinNames;

private:
    void DropModel();
    void TrackObject(CSGGameObject& tracked);

    CWorldNode* mpModelNode = nullptr;
    float mfX = 0.0f;
    float mfY = 0.0f;
    float mfWidth = 0.0f;
    float mfHeight = 0.0f;
    float mfRotationSpeed = 0.0f;
    float mfSpinAngle = 0.0f;
    uint32_t mulPanel = 0;
    uint8_t mbModelApplied = 0;
    CMatrix3 mViewCorrection;
    CGameObjectHandle mTracked;
    float mfRoll = 0.0f;
    float mfPitch = 0.0f;
    float mfYaw = 0.0f;
};
