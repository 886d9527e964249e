#pragma once
// CQuadWidget draws one flat rectangle of a single colour over the screen:
// four coloured vertices with an unlit, two-sided material of its own. Its
// corner is the widget position; the default size covers the whole 640 x
// 448 virtual screen. Page files make it by name and colour it through
// "color" or a channel; code makes it by class ID, calls BuildQuad once and
// then SetColor (the explosion flash animates the alpha that way).
// CLightningWidget is a quad that flashes grey when lightning strikes near
// the viewer: it hears the lightning controller's events and fades the
// flash over the bolt's duration in game time.
#include <cstdint>
#include <string>

#include "hud/ScreenWidget.h"
#include "weapons/Lightning.h"

class CLightningCtrl;
class CMeshNode;
class CModelNode;
class CSubMesh;

class CQuadWidget : public CScreenWidget {
public:
    static constexpr uint32_t kClassID = 16156;
    // Bit 3 of the vertex flags: per-vertex colours.
    static constexpr uint32_t kVertexColours = 8;
    enum : uint32_t { kBlendOpaque = 1, kBlendAdditive = 2, kBlendAlphaAdditive = 3 };

    CQuadWidget();
    ~CQuadWidget() override = default;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CScreenWidget::IsKindOf(classID); }

    void Cleanup() override;

    // --- Properties: "color" (red in the low byte, alpha in the high),
    // "red", "green", "blue", "alpha" (bytes); each applies the colour ---
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;

    // The panel's scale does not reach the quad: it is laid out in design
    // units by its size.
    using CScreenWidget::SetScale;
    void SetScale(const CVector3&, bool) override {}
    int32_t SetPosition(float x, float y) override;
    // Stores the size and the bounding radius; the vertices keep the size
    // they were built with.
    int32_t SetSize(float height, float width) override;
    void SetDepth(float depth) override;

    // The material (when one can be made) and the four vertices; run again
    // on a quad without a material it rewrites the same four vertices.
    virtual void BuildQuad();
    // Stores the colour and writes it into the vertices (BuildQuad first
    // while there is no material).
    void SetColor(uint32_t colour);
    uint32_t GetColor() const { return mulColor; }
    void SetBlendMode(uint32_t mode) { mulBlendMode = mode; }

    // --- Inspection ---
    CModelNode* GetModelNode() const { return mpModelNode; }
    CMeshNode* GetMeshNode() const { return mpMeshNode; }
    CSubMesh* GetSubMesh() const { return mpSubMesh; }
    float GetWidth() const { return mfWidth; }
    float GetHeight() const { return mfHeight; }

    // Defined with the folder's registrations.
    static CStaticNameSet msBuiltinNames;

protected:
    // All four vertex colours.
    void WriteVertexColours(uint32_t colour);

    uint32_t mulColor = 0xFFFFFFFFu;

private:
    CModelNode* mpModelNode = nullptr;
    CMeshNode* mpMeshNode = nullptr;
    CSubMesh* mpSubMesh = nullptr;
    uint32_t mulVertexFlags = kVertexColours;
    uint32_t mulBlendMode = kBlendOpaque;
    float mfWidth = kDesignWidth;
    float mfHeight = kDesignHeight;
};

class CLightningWidget : public CQuadWidget, public CLightningSink {
public:
    static constexpr uint32_t kClassID = 16157;

    // Joins the lightning controller's events and starts black.
    CLightningWidget();
    // Leaves the controller's events.
    ~CLightningWidget() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CQuadWidget::IsKindOf(classID); }

    CPropertyNameSet& GetBuiltinPropertyNames() override;
    bool NeedsUpdate() override { return true; }
    // Fades the flash on game time.
    void Update(float realMs, float gameMs) override;
    int32_t Show(int32_t panel) override;

    // A bolt seen in this widget's viewport starts (or restarts, with the
    // brighter intensity) a flash; events with the flag set are ignored.
    bool HandleEvent(CLightningEvent& event, CLightningSource* source) override;
    // Grey from the red byte, the intensity and the time left; a level that
    // is no finite number counts as 0.
    void UpdateColor();

    // --- Inspection ---
    float GetIntensity() const { return mfIntensity; }
    float GetRemaining() const { return mfRemaining; }
    uint32_t GetViewport() const { return muViewport; }

    // Defined with the folder's registrations; nothing fills it.
    static CStaticNameSet msBuiltinNames;

private:
    CLightningCtrl* mpController = nullptr;
    uint32_t muViewport = 0;
    float mfIntensity = 1.0f;
    float mfDuration = 50.0f;
    float mfRemaining = 0.0f;
};
