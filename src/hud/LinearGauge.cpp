#include "hud/LinearGauge.h"

#include <cmath>
#include <cstdio>

#include "core/ClassManager.h"
#include "core/Utilities.h"
#include "core/ValueList.h"
#include "engine3d/Abs3DEngine.h"
#include "engine3d/MeshNode.h"
#include "engine3d/Viewport.h"
#include "geometry/Material.h"
#include "geometry/SubMesh.h"

namespace {
constexpr const char* kAdditive = "additive";
constexpr const char* kColor = "color";
constexpr const char* kNoColour = "NONE";

// One colour component: a whole decimal number from 0 to 255.
bool ReadComponent(const CValue& value, uint32_t& out) {
    const std::string text = value.ToString();
    if (text.empty() || text.size() > 3) return false;
    uint32_t number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + uint32_t(c - '0');
    }
    if (number > 255) return false;
    out = number;
    return true;
}

// The colour a "color" text gives: three components opaque, four with
// their alpha, any other count colour 0. False for a component that is no
// number from 0 to 255.
bool ParseColourText(const std::string& text, uint32_t& colour) {
    const CValueList parts(text, ',');
    const uint32_t count = parts.GetCount();
    if (count != 3 && count != 4) {
        colour = 0;
        return true;
    }
    uint32_t c[4] = {0, 0, 0, 255};
    for (uint32_t i = 0; i < count; ++i)
        if (!ReadComponent(parts.GetAt(i), c[i])) return false;
    colour = c[3] << 24 | c[2] << 16 | c[1] << 8 | c[0];
    return true;
}

std::string ColourText(uint32_t colour) {
    char text[40];
    std::snprintf(text, sizeof text, "%d, %d, %d, %d", int(colour & 0xFF), int(colour >> 8 & 0xFF),
                  int(colour >> 16 & 0xFF), int(colour >> 24));
    return text;
}
} // namespace

CLinearGauge::CLinearGauge() {
    BuildGeometry();
    if (msBuiltinNames.empty()) {
        msBuiltinNames.insert(kAdditive);
        msBuiltinNames.insert(kColor);
        CAbsGauge::AddBuiltinPropertyNames(msBuiltinNames);
    }
    // Shows its value before the first resize.
    UpdateVertices();
}

int32_t CLinearGauge::BuildGeometry() {
    CAbsGauge::BuildGeometry();
    CSubMesh* sub = GetSubMesh();
    if (!sub) return 1;
    sub->SetNumVertices(4);
    sub->SetNumActiveVertices(4);
    sub->ReserveTriangles(2);
    sub->AddTriangle(0, 1, 2);
    sub->AddTriangle(1, 3, 2);
    sub->AddTexCoordSet();
    sub->SetTexCoord(0, 0, 0.0f, 0.0f);
    sub->SetTexCoord(1, 0, 0.0f, 1.0f);
    sub->SetTexCoord(2, 0, 1.0f, 0.0f);
    sub->SetTexCoord(3, 0, 1.0f, 1.0f);
    // Rewritten while shown: never captured into a display list.
    sub->AddFlags(kSubMeshDynamicPositions | kSubMeshDynamicTexCoords0);
    sub->SetDisplayListEnabled(true);
    SetAdditive(mAdditive != 0);
    SetDepth(GetDepth());
    return 0;
}

int32_t CLinearGauge::SetSize(float height, float width) {
    if (!std::isfinite(height) || !std::isfinite(width)) return 2;
    float w = std::fabs(width), h = std::fabs(height);
    const float r = mRotation;
    if (r != 0.0f) {
        // Without an engine or a viewport the sizes are taken as given.
        float sx = 1.0f, sy = 1.0f;
        CAbs3DEngine* engine = FindNamedObject<CAbs3DEngine>("3DEngine");
        if (const CViewport* viewport = engine ? engine->GetViewport(0) : nullptr;
            viewport && viewport->width > 0 && viewport->height > 0) {
            sx = float(viewport->width) / kDesignWidth;
            sy = float(viewport->height) / kDesignHeight;
        }
        // The rotated bar's extents in design units, back in pixels.
        const float hr = height / sy, wr = width / sx;
        const float c = FastCos(r), s = FastSin(r);
        const float xv = (std::fabs(wr * c) + std::fabs(hr * s)) * sx;
        const float yv = (std::fabs(hr * c) + std::fabs(wr * s)) * sy;
        const float cb = FastCos(-r), sb = FastSin(-r);
        w = std::fabs(xv * cb) + std::fabs(yv * sb);
        h = std::fabs(yv * cb) + std::fabs(xv * sb);
        if (!std::isfinite(w) || !std::isfinite(h)) return 2;
    }
    mWidth = w;
    mHeight = h;
    UpdateVertices();
    return 0;
}

int32_t CLinearGauge::GetRange(float* first, float* second) {
    if (first) *first = mHeight;
    if (second) *second = mWidth;
    return 0;
}

void CLinearGauge::UpdateVertices() {
    CSubMesh* sub = GetSubMesh();
    if (!sub) return;
    if (CMeshNode* meshNode = GetMeshNode()) {
        meshNode->GetMesh()->SetRadius(mWidth);
        meshNode->UpdateRadiusFromMesh();
    }
    const float corners[4][2] = {{0.0f, 0.0f}, {0.0f, mHeight}, {mWidth, 0.0f}, {mWidth, mHeight}};
    for (uint32_t i = 0; i < 4; ++i) {
        float* p = sub->GetVertexPosition(i);
        p[0] = corners[i][0];
        p[1] = corners[i][1];
        p[2] = 0.0f;
    }
    UpdateGeometry(mCurrent);
}

void CLinearGauge::UpdateGeometry(float) {
    CSubMesh* sub = GetSubMesh();
    if (!sub) return;
    const float f = GetFraction(mCurrent);
    // Vertices 2 and 3 (the right edge): their x and their texture u.
    float* positions = sub->GetPositions();
    positions[6] = positions[9] = f * mWidth;
    float* tex = sub->GetTexCoords(0);
    tex[4] = tex[6] = f;
}

void CLinearGauge::SetColor(uint32_t colour) {
    CSubMesh* sub = GetSubMesh();
    if (!sub) return;
    sub->SetVertexAlpha((colour >> 24) != 0);
    sub->EnableVertexColors(true);
    for (uint32_t i = 0; i < 4; ++i) sub->SetVertexColor(i, colour);
}

void CLinearGauge::SetAdditive(bool additive) {
    mAdditive = additive ? 1 : 0;
    CSubMesh* sub = GetSubMesh();
    CMaterial* material = sub ? sub->GetMaterial() : nullptr;
    if (!material) return;
    material->SetAdditive(additive);
    material->UpdateRenderSetup();
}

uint8_t CLinearGauge::GetBuiltinProperty(const std::string& name, CValue& value) {
    if (name == kAdditive) {
        value.SetBool(mAdditive != 0);
    } else if (name == kColor) {
        const CSubMesh* sub = GetSubMesh();
        if (sub && sub->HasVertexColors()) value.SetULong(sub->GetVertexColor(0));
        else value.SetString(kNoColour);
    } else {
        return CAbsGauge::GetBuiltinProperty(name, value);
    }
    return kPropertyHandled;
}

uint8_t CLinearGauge::SetBuiltinProperty(const std::string& name, const CValue& value) {
    if (name == kAdditive) {
        SetAdditive(value.AsBool());
    } else if (name == kColor) {
        uint32_t colour = 0;
        if (value.GetType() == kValueString) {
            if (!ParseColourText(value.ToString(), colour)) return kPropertyRefused;
        } else {
            colour = value.AsULong();
        }
        SetColor(colour);
    } else {
        return CAbsGauge::SetBuiltinProperty(name, value);
    }
    return kPropertyHandled;
}

void CLinearGauge::GetBuiltinProperties(CPropertyMap& properties) {
    properties[kAdditive] = CValue(mAdditive != 0);
    const CSubMesh* sub = GetSubMesh();
    properties[kColor] = CValue(sub && sub->HasVertexColors() ? ColourText(sub->GetVertexColor(0)) : kNoColour);
    CAbsGauge::GetBuiltinProperties(properties);
}

CPropertyNameSet& CLinearGauge::GetBuiltinPropertyNames() { return msBuiltinNames; }
