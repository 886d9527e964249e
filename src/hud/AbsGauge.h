#pragma once
// CAbsGauge is the base of every gauge: a screen widget that shows one value
// inside a range. It owns the range and the current value (minimum <
// maximum always holds, so the fill fraction lies within 0 and 1), a
// rotation, the stored "texture" property and one procedural sub-mesh that
// hangs under its own model node. The concrete gauges lay that sub-mesh out
// or show segment models instead. The model node, and through it the mesh
// node, the sub-mesh and its material, belong to the widget's node.
#include <cstdint>
#include <string>

#include "hud/ScreenWidget.h"

class CModelNode;
class CMeshNode;
class CSubMesh;
class CValue;

class CAbsGauge : public CScreenWidget {
public:
    static constexpr uint32_t kClassID = 16062;
    static constexpr const char* kDefaultTexture = "default.tga";
    static constexpr float kRadiansPerDegree = 0.017453292f;
    static constexpr float kDegreesPerRadian = 57.29578f;

    CAbsGauge();
    ~CAbsGauge() override = default;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CScreenWidget::IsKindOf(classID); }

    // --- The gauge's operations ---
    // Stores the rotation and turns the model node about z.
    virtual void SetRotation(float radians);
    virtual float GetCornerAngle() const { return 0.0f; }
    virtual float GetSweepAngle() const { return 0.0f; }
    // The procedural material (unlit, not fogged) with one texture layer of
    // "texture"; the resource manager's result when it cannot be made.
    virtual int32_t BuildGeometry();
    // Lays the display out for the current value.
    virtual void UpdateGeometry(float previousValue) = 0;

    // Clamped into the range; a change lays the gauge out again. A value
    // that is not a finite number is ignored.
    void SetCurrentValue(float value);
    // Sets the range directly, with neither the properties' check nor a
    // redraw; the current value is brought inside it.
    void SetRange(float minimum, float maximum);
    // Replaces the texture of the material's first layer. One that cannot
    // be had is logged and leaves the layer without a texture.
    void SetTexture(const std::string& name);

    // The node goes with the object's clean-up; the gauge forgets the model
    // node, the mesh node and the sub-mesh it held through it.
    void Cleanup() override;
    // The model node goes to (x, y, depth); 0.
    int32_t SetPosition(float x, float y) override;
    void SetDepth(float depth) override;
    // Reloads the texture when "texture" changed; raises no attribute event.
    void OnPropertyChanged(const std::string& name, const CValue& value) override;

    // --- Properties: "minvalue", "maxvalue", "currentvalue", "rotation"
    // (degrees); the stored "texture" ---
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;
    static void AddBuiltinPropertyNames(CPropertyNameSet& names);

    // --- Inspection ---
    float GetMinimum() const { return mMinimum; }
    float GetMaximum() const { return mMaximum; }
    float GetCurrentValue() const { return mCurrent; }
    float GetRotation() const { return mRotation; }
    // (current - minimum) / (maximum - minimum) of a value, within 0 and 1.
    float GetFraction(float value) const { return (value - mMinimum) / (mMaximum - mMinimum); }
    CModelNode* GetModelNode() const { return mpModelNode; }
    CMeshNode* GetMeshNode() const { return mpMeshNode; }
    CSubMesh* GetSubMesh() const { return mpSubMesh; }

    // A number a float property accepts: a finite number, or a text that
    // reads whole as one. False leaves out unchanged.
    static bool ReadFiniteFloat(const CValue& value, float& out);

    // Defined with the folder's registrations.
    static CStaticNameSet msBuiltinNames;

protected:
    // The rotation matrix about z (identity for exactly 0).
    static void ZRotation(float radians, float rows[3][3]);

    float mMinimum = 0.0f;
    float mMaximum = 100.0f;
    float mCurrent = 100.0f;
    float mRotation = 0.0f;

private:
    CModelNode* mpModelNode = nullptr;
    CMeshNode* mpMeshNode = nullptr;
    CSubMesh* mpSubMesh = nullptr;
};
