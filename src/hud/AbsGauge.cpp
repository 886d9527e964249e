#include "hud/AbsGauge.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "core/ClassManager.h"
#include "core/Log.h"
#include "core/Utilities.h"
#include "core/Value.h"
#include "engine3d/MeshNode.h"
#include "engine3d/ModelNode.h"
#include "engine3d/Texture.h"
#include "geometry/Material.h"
#include "geometry/math/Matrix3.h"
#include "geometry/MatrixRotation.h"
#include "geometry/ResourceRefs.h"
#include "geometry/SubMesh.h"
#include "storage/ResourceManager.h"

namespace {
constexpr const char* kMinValue = "minvalue";
constexpr const char* kMaxValue = "maxvalue";
constexpr const char* kCurrentValue = "currentvalue";
constexpr const char* kRotation = "rotation";
constexpr const char* kTexture = "texture";

// The texture of that name with one reference taken, or none.
CTexture* AcquireTexture(const std::string& name) {
    CResource* found = nullptr;
    if (AcquireNamedResource(name, CTexture::kResType, nullptr, found) != 0) return nullptr;
    return static_cast<CTexture*>(found);
}
} // namespace

bool CAbsGauge::ReadFiniteFloat(const CValue& value, float& out) {
    float number = 0.0f;
    if (value.GetType() == kValueString) {
        std::string text = value.ToString();
        TrimLeft(text);
        TrimRight(text);
        if (text.empty()) return false;
        char* end = nullptr;
        errno = 0;
        const double parsed = std::strtod(text.c_str(), &end);
        if (*end != '\0' || errno == ERANGE) return false;
        number = static_cast<float>(parsed);
    } else if (value.IsNumeric()) {
        number = value.AsFloat();
    } else {
        return false;
    }
    if (!std::isfinite(number)) return false;
    out = number;
    return true;
}

CAbsGauge::CAbsGauge() {
    AddProperty(kTexture, CValue(kDefaultTexture));
    if (msBuiltinNames.empty()) AddBuiltinPropertyNames(msBuiltinNames);
    CClassManager* manager = GetClassManager();
    if (!manager) return;
    auto* modelNode = dynamic_cast<CModelNode*>(manager->CreateObject(CModelNode::kClassID, nullptr));
    auto* meshNode = dynamic_cast<CMeshNode*>(manager->CreateObject(CMeshNode::kClassID, nullptr));
    if (!modelNode || !meshNode) {
        if (modelNode) modelNode->Release();
        if (meshNode) meshNode->Release();
        return;
    }
    // A flat overlay: the collision task and its path probes pass it by.
    meshNode->SetFlags(static_cast<uint8_t>(meshNode->GetFlags() | kMeshNodeFlatPath));
    CAnimatedMesh* mesh = meshNode->GetAnimatedMesh();
    mesh->AddSubMesh();
    mpSubMesh = static_cast<CSubMesh*>(mesh->GetWritableSubMesh(0));
    modelNode->AddLODChild(meshNode, 0.0f, 0.0f);
    mpModelNode = modelNode;
    mpMeshNode = meshNode;
    SetNode(modelNode);
}

void CAbsGauge::Cleanup() {
    CScreenWidget::Cleanup();
    mpModelNode = nullptr;
    mpMeshNode = nullptr;
    mpSubMesh = nullptr;
}

void CAbsGauge::ZRotation(float radians, float rows[3][3]) {
    CMatrix3 m;
    RotateMatrixAboutZAxis(m, radians);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) rows[i][j] = m.m[i][j];
}

void CAbsGauge::SetRotation(float radians) {
    mRotation = radians;
    if (!mpModelNode) return;
    float rows[3][3];
    ZRotation(radians, rows);
    CMatrix3 matrix;
    for (int i = 0; i < 3; ++i) matrix.SetRow(i, CVector3(rows[i][0], rows[i][1], rows[i][2]));
    mpModelNode->SetLocalRotation(matrix);
}

int32_t CAbsGauge::BuildGeometry() {
    if (!mpSubMesh) return 1;
    CResourceManager* manager = FindNamedObject<CResourceManager>("ResMgr");
    if (!manager) return 1;
    CResource* made = nullptr;
    const int32_t result = manager->CreateResource(CMaterial::kResType, made, nullptr);
    if (result != 0) return result;
    auto* material = dynamic_cast<CMaterial*>(made);
    if (!material) {
        manager->ReleaseResource(made);
        return 1;
    }
    mpSubMesh->SetMaterial(material);
    material->SetUnlit(true);
    material->SetFogged(false);
    CTextureLayer layer;
    layer.kind = kLayerBase2;
    layer.texture = AcquireTexture(GetProperty(kTexture).ToString());
    material->AddLayer(layer); // the material takes its own reference
    GiveBack(layer.texture);
    return material->UpdateRenderSetup();
}

void CAbsGauge::SetTexture(const std::string& name) {
    CMaterial* material = mpModelNode && mpSubMesh ? mpSubMesh->GetMaterial() : nullptr;
    if (!material || material->GetNumLayers() == 0) return;
    CTexture* texture = AcquireTexture(name);
    if (!texture) Log(kLogError, "Gauge couldn't load texture %s", name.c_str());
    // Without the new texture the layer shows none: the old one is given
    // back and never drawn again.
    material->SetLayerTexture(0, texture);
    GiveBack(texture);
    material->UpdateRenderSetup();
}

void CAbsGauge::SetCurrentValue(float value) {
    if (!std::isfinite(value)) return;
    float v = std::min(value, mMaximum);
    v = std::max(v, mMinimum);
    if (v == mCurrent) return;
    const float previous = mCurrent;
    mCurrent = v;
    UpdateGeometry(previous);
}

void CAbsGauge::SetRange(float minimum, float maximum) {
    mMinimum = minimum;
    mMaximum = maximum;
    if (mCurrent > maximum) mCurrent = maximum;
    if (mCurrent < minimum) mCurrent = minimum;
}

int32_t CAbsGauge::SetPosition(float x, float y) {
    if (mpModelNode) mpModelNode->SetLocalPosition(x, y, GetDepth());
    return 0;
}

void CAbsGauge::SetDepth(float depth) {
    CScreenWidget::SetDepth(depth);
    if (!mpModelNode) return;
    const float* p = mpModelNode->GetLocalPosition();
    mpModelNode->SetLocalPosition(p[0], p[1], depth);
}

void CAbsGauge::OnPropertyChanged(const std::string& name, const CValue& value) {
    if (name == kTexture) SetTexture(value.ToString());
}

uint8_t CAbsGauge::GetBuiltinProperty(const std::string& name, CValue& value) {
    if (name == kMinValue) value.SetFloat(mMinimum);
    else if (name == kMaxValue) value.SetFloat(mMaximum);
    else if (name == kCurrentValue) value.SetFloat(mCurrent);
    else if (name == kRotation) value.SetFloat(mRotation * kDegreesPerRadian);
    else return CScreenWidget::GetBuiltinProperty(name, value);
    return kPropertyHandled;
}

uint8_t CAbsGauge::SetBuiltinProperty(const std::string& name, const CValue& value) {
    const bool ours = name == kMinValue || name == kMaxValue || name == kCurrentValue || name == kRotation;
    if (!ours) return CScreenWidget::SetBuiltinProperty(name, value);
    float number = 0.0f;
    if (!ReadFiniteFloat(value, number)) return kPropertyRefused;
    // A range wider than the floats reach would make the fill fraction no
    // number: refused like an empty one.
    if (name == kCurrentValue) {
        SetCurrentValue(number);
    } else if (name == kMinValue) {
        if (!(number < mMaximum) || !std::isfinite(mMaximum - number)) return kPropertyRefused;
        if (mCurrent < number) mCurrent = number;
        mMinimum = number;
        UpdateGeometry(mCurrent);
    } else if (name == kMaxValue) {
        if (!(number > mMinimum) || !std::isfinite(number - mMinimum)) return kPropertyRefused;
        if (mCurrent > number) mCurrent = number;
        mMaximum = number;
        UpdateGeometry(mCurrent);
    } else {
        SetRotation(number * kRadiansPerDegree);
    }
    return kPropertyHandled;
}

void CAbsGauge::GetBuiltinProperties(CPropertyMap& properties) {
    properties[kMinValue] = CValue(mMinimum);
    properties[kMaxValue] = CValue(mMaximum);
    properties[kCurrentValue] = CValue(mCurrent);
    properties[kRotation] = CValue(mRotation * kDegreesPerRadian);
    CScreenWidget::GetBuiltinProperties(properties);
}

CPropertyNameSet& CAbsGauge::GetBuiltinPropertyNames() { return msBuiltinNames; }

void CAbsGauge::AddBuiltinPropertyNames(CPropertyNameSet& names) {
    for (const char* name : {kMinValue, kMaxValue, kCurrentValue, kRotation}) names.insert(name);
    CScreenWidget::AddBuiltinPropertyNames(names);
}
