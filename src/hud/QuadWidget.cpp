#include "hud/QuadWidget.h"

#include <algorithm>
#include <cmath>

#include "actorctrl/LightningCtrl.h"
#include "core/ClassManager.h"
#include "engine3d/MeshNode.h"
#include "engine3d/ModelNode.h"
#include "geometry/Material.h"
#include "geometry/SubMesh.h"
#include "storage/ResourceManager.h"

namespace {

constexpr const char* kQuadColor = "color";
constexpr const char* kQuadRed = "red";
constexpr const char* kQuadGreen = "green";
constexpr const char* kQuadBlue = "blue";
constexpr const char* kQuadAlpha = "alpha";
constexpr float kQuadRadius = 640.0f;

// The channel's bit position in the colour word, or -1.
int ChannelShift(const std::string& name)
{
    if (name == kQuadRed) return 0;
    if (name == kQuadGreen) return 8;
    if (name == kQuadBlue) return 16;
    if (name == kQuadAlpha) return 24;
    return -1;
}

} // namespace

CQuadWidget::CQuadWidget()
{
    if (msBuiltinNames.empty()) CScreenWidget::AddBuiltinPropertyNames(msBuiltinNames);
    CClassManager* manager = GetClassManager();
    if (!manager) return;
    auto* modelNode = dynamic_cast<CModelNode*>(manager->CreateObject(CModelNode::kClassID, nullptr));
    auto* meshNode = dynamic_cast<CMeshNode*>(manager->CreateObject(CMeshNode::kClassID, nullptr));
    if (!modelNode || !meshNode) {
        if (modelNode) modelNode->Release();
        if (meshNode) meshNode->Release();
        return;
    }
    meshNode->SetFlags(static_cast<uint8_t>(meshNode->GetFlags() | kMeshNodeFlatPath));
    CAnimatedMesh* mesh = meshNode->GetAnimatedMesh();
    mesh->SetRadius(kQuadRadius);
    meshNode->UpdateRadiusFromMesh();
    mesh->AddSubMesh();
    mpSubMesh = static_cast<CSubMesh*>(mesh->GetWritableSubMesh(0));
    modelNode->AddLODChild(meshNode, 0.0f, 0.0f);
    modelNode->SetName("QuadWidget");
    mpModelNode = modelNode;
    mpMeshNode = meshNode;
    SetNode(modelNode);
}

void CQuadWidget::Cleanup()
{
    CScreenWidget::Cleanup();
    mpModelNode = nullptr;
    mpMeshNode = nullptr;
    mpSubMesh = nullptr;
}

// --- Properties ---

uint8_t CQuadWidget::GetBuiltinProperty(const std::string& name, CValue& value)
{
    if (name == kQuadColor) {
        value.SetULong(mulColor);
        return kPropertyHandled;
    }
    const int shift = ChannelShift(name);
    if (shift < 0) return CScreenWidget::GetBuiltinProperty(name, value);
    value.SetUChar(static_cast<uint8_t>(mulColor >> shift));
    return kPropertyHandled;
}

uint8_t CQuadWidget::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    if (name == kQuadColor) {
        SetColor(value.AsULong());
        return kPropertyHandled;
    }
    const int shift = ChannelShift(name);
    if (shift < 0) return CScreenWidget::SetBuiltinProperty(name, value);
    const uint32_t mask = 0xFFu << shift;
    SetColor((mulColor & ~mask) | (static_cast<uint32_t>(value.AsByte()) << shift));
    return kPropertyHandled;
}

void CQuadWidget::GetBuiltinProperties(CPropertyMap& properties)
{
    properties[kQuadColor] = CValue(mulColor);
    for (const char* channel : {kQuadRed, kQuadGreen, kQuadBlue, kQuadAlpha})
        properties[channel] = CValue(static_cast<uint8_t>(mulColor >> ChannelShift(channel)));
    CScreenWidget::GetBuiltinProperties(properties);
}

CPropertyNameSet& CQuadWidget::GetBuiltinPropertyNames() { return msBuiltinNames; }

// --- Layout ---

int32_t CQuadWidget::SetPosition(float x, float y)
{
    if (!std::isfinite(x) || !std::isfinite(y)) return 2;
    if (mpModelNode) mpModelNode->SetLocalPosition(x, y, GetDepth());
    return 0;
}

int32_t CQuadWidget::SetSize(float height, float width)
{
    if (!std::isfinite(height) || !std::isfinite(width)) return 2;
    mfHeight = height;
    mfWidth = width;
    if (mpMeshNode) {
        mpMeshNode->GetAnimatedMesh()->SetRadius(std::max(height, width));
        mpMeshNode->UpdateRadiusFromMesh();
    }
    return 0;
}

void CQuadWidget::SetDepth(float depth)
{
    if (!std::isfinite(depth)) return;
    CScreenWidget::SetDepth(depth);
    if (!mpModelNode) return;
    const float* p = mpModelNode->GetLocalPosition();
    mpModelNode->SetLocalPosition(p[0], p[1], depth);
}

// --- Geometry ---

void CQuadWidget::BuildQuad()
{
    if (!mpSubMesh) return;
    CResourceManager* manager = FindNamedObject<CResourceManager>("ResMgr");
    CResource* made = nullptr;
    if (manager && manager->CreateResource(CMaterial::kResType, made, nullptr) == 0) {
        if (auto* material = dynamic_cast<CMaterial*>(made)) {
            mpSubMesh->SetMaterial(material);
            material->SetUnlit(true);
            material->SetFogged(false);
            material->SetTwoSided(true);
            if (mulBlendMode == kBlendAlphaAdditive) material->SetAlphaAdditive(true);
            else if (mulBlendMode == kBlendAdditive) material->SetAdditive(true);
            material->UpdateRenderSetup();
        } else if (made) {
            manager->ReleaseResource(made);
        }
    }
    const bool colours = (mulVertexFlags & kVertexColours) != 0;
    mpSubMesh->SetDisplayListEnabled(true);
    mpSubMesh->EnableVertexColors(colours);
    mpSubMesh->SetVertexAlpha(colours && mulBlendMode != 0);
    mpSubMesh->SetNumVertices(4);
    mpSubMesh->ReserveTriangles(2);
    mpSubMesh->AddFlags(mulVertexFlags);
    mpSubMesh->SetDisplayListEnabled(true);
    // Built again (no material could be made): the same four vertices and
    // two triangles are written anew, never appended.
    mpSubMesh->Reset();
    const float corners[4][2] = {{0.0f, 0.0f}, {0.0f, mfHeight}, {mfWidth, 0.0f}, {mfWidth, mfHeight}};
    for (const auto& corner : corners) {
        const int32_t index = mpSubMesh->AddVertex(corner[0], corner[1], 0.0f);
        if (index >= 0) mpSubMesh->SetVertexColor(static_cast<uint32_t>(index), mulColor);
    }
    mpSubMesh->AddTriangle(0, 1, 2);
    mpSubMesh->AddTriangle(1, 3, 2);
}

void CQuadWidget::WriteVertexColours(uint32_t colour)
{
    if (!mpSubMesh || mpSubMesh->GetNumActiveVertices() < 4) return;
    for (uint32_t i = 0; i < 4; ++i) mpSubMesh->SetVertexColor(i, colour);
}

void CQuadWidget::SetColor(uint32_t colour)
{
    mulColor = colour;
    if (mpSubMesh && mpSubMesh->GetMaterial()) WriteVertexColours(colour);
    else BuildQuad();
}

// --- The lightning flash ---

CLightningWidget::CLightningWidget()
{
    SetBlendMode(kBlendAlphaAdditive);
    mpController = CLightningCtrl::GetInstance();
    if (mpController) mpController->GetLightningSource().AddSink(this);
    BuildQuad();
    UpdateColor();
}

CLightningWidget::~CLightningWidget()
{
    // A controller that went first has taken its sink set with it.
    if (mpController && mpController == CLightningCtrl::GetInstance())
        mpController->GetLightningSource().RemoveSink(this);
}

CPropertyNameSet& CLightningWidget::GetBuiltinPropertyNames() { return msBuiltinNames; }

int32_t CLightningWidget::Show(int32_t panel)
{
    const int32_t viewports = CQuadWidget::Show(panel);
    muViewport = static_cast<uint32_t>(panel);
    return viewports;
}

bool CLightningWidget::HandleEvent(CLightningEvent& event, CLightningSource*)
{
    if (event.flag != 0 || event.viewport != muViewport || !event.pLightning) return true;
    mulColor = event.pLightning->GetColour();
    if (mfRemaining <= 0.0f) mfIntensity = event.intensity;
    else mfIntensity = std::max(mfIntensity, event.intensity);
    mfDuration = mfRemaining = event.pLightning->GetFlashDuration();
    return true;
}

void CLightningWidget::Update(float, float gameMs)
{
    if (!(mfRemaining > 0.0f)) return;
    mfRemaining = std::max(0.0f, mfRemaining - gameMs);
    if (std::isnan(mfRemaining)) mfRemaining = 0.0f;
    UpdateColor();
}

void CLightningWidget::UpdateColor()
{
    const float red = static_cast<float>(mulColor & 0xFFu);
    float level = mfIntensity * (mfRemaining * red) / mfDuration;
    if (!std::isfinite(level)) level = 0.0f;
    level = std::clamp(level, 0.0f, 255.0f);
    const auto grey = static_cast<uint32_t>(level);
    WriteVertexColours(0xFF000000u | grey << 16 | grey << 8 | grey);
}
