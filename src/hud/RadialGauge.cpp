#include "hud/RadialGauge.h"

#include <algorithm>
#include <cmath>

#include "core/ClassManager.h"
#include "core/Utilities.h"
#include "core/Value.h"
#include "engine3d/Abs3DEngine.h"
#include "engine3d/MeshNode.h"
#include "engine3d/Viewport.h"
#include "geometry/Material.h"
#include "geometry/SubMesh.h"

namespace {
constexpr const char* kAngle = "angle";
constexpr const char* kDirection = "direction";
constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;

// A texture coordinate's share of a side; none of a side that has no length.
float Share(float along, float side) { return side == 0.0f ? 0.0f : along / side; }
} // namespace

CRadialGauge::CRadialGauge() : mCornerAngle(FastAtan2(100.0f, 100.0f)) {
    BuildGeometry();
    if (msBuiltinNames.empty()) {
        msBuiltinNames.insert(kAngle);
        msBuiltinNames.insert(kDirection);
        CAbsGauge::AddBuiltinPropertyNames(msBuiltinNames);
    }
    // Shows its value before the first resize.
    UpdateTexCoords();
}

int32_t CRadialGauge::BuildGeometry() {
    CAbsGauge::BuildGeometry();
    CSubMesh* sub = GetSubMesh();
    if (!sub) return 1;
    // Rewritten while shown: never captured into a display list.
    sub->AddFlags(kSubMeshDynamicPositions | kSubMeshDynamicTexCoords0);
    sub->SetDisplayListEnabled(true);
    sub->SetNumVertices(kVertexCount);
    sub->SetNumActiveVertices(kVertexCount);
    sub->ReserveTriangles(8);
    // A fan round the centre, vertex 0.
    for (uint16_t i = 1; i <= 8; ++i) sub->AddTriangle(0, static_cast<uint16_t>(i + 1), i);
    sub->AddTexCoordSet();
    for (uint32_t i = 0; i < kVertexCount; ++i) sub->GetVertexPosition(i)[2] = 0.0f;
    CMaterial::SetTwoSided(sub->GetMaterial(), true);
    SetDepth(GetDepth());
    return 0;
}

int32_t CRadialGauge::SetSize(float height, float width) {
    if (mWidth <= 0.0f || mHeight <= 0.0f) return 1;
    float sx = 1.0f, sy = 1.0f;
    // Without an engine or a viewport the sizes are taken as given.
    CAbs3DEngine* engine = FindNamedObject<CAbs3DEngine>("3DEngine");
    if (const CViewport* viewport = engine ? engine->GetViewport(0) : nullptr;
        viewport && viewport->width > 0 && viewport->height > 0) {
        sx = float(viewport->width) / kDesignWidth;
        sy = float(viewport->height) / kDesignHeight;
    }
    const float w = width / sx, h = height / sy;
    // A side of negative length turns the corner angle past the octants'
    // walk, and one beyond the floats' reach is no length at all.
    if (!(w >= 0.0f) || !(h >= 0.0f) || !std::isfinite(w) || !std::isfinite(h)) return 1;
    mWidth = w;
    mHeight = h;
    mCornerAngle = FastAtan2(mWidth, mHeight);
    UpdateTexCoords();
    return 0;
}

int32_t CRadialGauge::GetRange(float* first, float* second) {
    if (first) *first = mHeight;
    if (second) *second = mWidth;
    return 0;
}

void CRadialGauge::SetRotation(float radians) {
    mRotation = radians;
    ZRotation(radians, mOrientation);
    // Mirrored in x first: the counterclockwise gauge is the clockwise one
    // seen in a mirror.
    if (mCounterclockwise)
        for (float& m : mOrientation[0]) m = -m;
    UpdateTexCoords();
}

void CRadialGauge::UpdateTexCoords() {
    if (CMeshNode* meshNode = GetMeshNode()) {
        meshNode->GetMesh()->SetRadius(mWidth);
        meshNode->UpdateRadiusFromMesh();
    }
    if (mSweepAngle <= kHalfPi) {
        mCentreU = 1.0f, mCentreV = 1.0f;
    } else if (mSweepAngle <= kPi) {
        mCentreU = 1.0f, mCentreV = 0.5f;
    } else {
        mCentreU = 0.5f, mCentreV = 0.5f;
    }
    if (CSubMesh* sub = GetSubMesh()) {
        const float u = mCounterclockwise ? mCentreU : 1.0f - mCentreU;
        sub->SetTexCoord(0, 0, u, mCentreV);
        sub->SetTexCoord(1, 0, u, 0.0f);
    }
    UpdateGeometry(mCurrent);
}

void CRadialGauge::UpdateGeometry(float) {
    CSubMesh* sub = GetSubMesh();
    if (!sub) return;
    const float w = mWidth, h = mHeight, c = mCornerAngle, cu = mCentreU, cv = mCentreV;
    const float a = GetFraction(mCurrent) * mSweepAngle;
    // The quadrant the sweep ends in, and the octant where it starts; a
    // full sweep ends in the last quadrant.
    uint32_t s = 2u * static_cast<uint32_t>(a / kHalfPi);
    float xy[kVertexCount][2] = {{0.0f, 0.0f}, {0.0f, -h / 2}};
    if (s >= 8) s = 6;
    float r = a - float(s / 2) * kHalfPi;
    if ((s == 0 || s == 4) && r > c) {
        r -= c;
        ++s;
    } else if ((s == 2 || s == 6) && r > kHalfPi - c) {
        r -= kHalfPi - c;
        ++s;
    }
    // The fixed points that end the octants already passed.
    const float fixed[8][4] = {
        {w / 2, -h / 2, 1.0f, 0.0f}, {w / 2, 0.0f, 1.0f, cv},  {w / 2, h / 2, 1.0f, 1.0f}, {0.0f, h / 2, 1 - cu, 1.0f},
        {-w / 2, h / 2, 0.0f, 1.0f}, {-w / 2, 0.0f, 0.0f, 0.5f}, {-w / 2, -h / 2, 0.0f, 0.0f}, {}};
    float uv[kVertexCount][2];
    for (uint32_t k = s; k >= 1; --k) {
        xy[k + 1][0] = fixed[k - 1][0];
        xy[k + 1][1] = fixed[k - 1][1];
        uv[k + 1][0] = fixed[k - 1][2];
        uv[k + 1][1] = fixed[k - 1][3];
    }
    // Where the sector's moving edge meets the border.
    const float t = std::tan(r);
    float& x = xy[s + 2][0];
    float& y = xy[s + 2][1];
    float& u = uv[s + 2][0];
    float& v = uv[s + 2][1];
    switch (s) {
    case 0:
        x = t * h / 2, y = -h / 2;
        u = (1 - cu) + 2 * cu * Share(x, w), v = 0.0f;
        break;
    case 1:
        x = w / 2, y = -h / 2 + t * w / 2;
        u = 1.0f, v = cv * (1 + 2 * Share(y, h));
        break;
    case 2:
        x = w / 2, y = t * w / 2;
        u = 1.0f, v = 0.5f + Share(y, h);
        break;
    case 3:
        x = w / 2 - t * h / 2, y = h / 2;
        u = (1 - cu) + 2 * cu * Share(x, w), v = 1.0f;
        break;
    case 4:
        x = -t * h / 2, y = h / 2;
        u = 0.5f + Share(x, w), v = 1.0f;
        break;
    case 5:
        x = -w / 2, y = h / 2 - t * w / 2;
        u = 0.0f, v = 0.5f + Share(y, h);
        break;
    case 6:
        x = -w / 2, y = -t * w / 2;
        u = 0.0f, v = 0.5f + Share(y, h);
        break;
    default:
        x = -w / 2 + t * h / 2, y = -h / 2;
        u = 0.5f + Share(x, w), v = 0.0f;
        break;
    }
    const float (&m)[3][3] = mOrientation;
    const uint32_t last = s + 2;
    float* positions = sub->GetPositions();
    float* tex = sub->GetTexCoords(0);
    for (uint32_t i = 0; i <= last; ++i) {
        float* p = positions + 3 * i;
        p[0] = m[0][0] * xy[i][0] + m[1][0] * xy[i][1];
        p[1] = m[0][1] * xy[i][0] + m[1][1] * xy[i][1];
        p[2] = m[0][2] * xy[i][0] + m[1][2] * xy[i][1];
    }
    for (uint32_t i = 2; i <= last; ++i) {
        tex[2 * i] = mCounterclockwise ? 1 - uv[i][0] : uv[i][0];
        tex[2 * i + 1] = uv[i][1];
    }
    // The rest collapse onto the moving point: their triangles have no area.
    for (uint32_t i = last + 1; i < kVertexCount; ++i) {
        std::copy(positions + 3 * last, positions + 3 * last + 3, positions + 3 * i);
        tex[2 * i] = tex[2 * last];
        tex[2 * i + 1] = tex[2 * last + 1];
    }
}

uint8_t CRadialGauge::GetBuiltinProperty(const std::string& name, CValue& value) {
    if (name == kAngle) value.SetFloat(mSweepAngle * kDegreesPerRadian);
    else if (name == kDirection) value.SetString(mCounterclockwise ? "Counterclockwise" : "Clockwise");
    else return CAbsGauge::GetBuiltinProperty(name, value);
    return kPropertyHandled;
}

uint8_t CRadialGauge::SetBuiltinProperty(const std::string& name, const CValue& value) {
    if (name == kAngle) {
        float degrees = 0.0f;
        if (!ReadFiniteFloat(value, degrees)) return kPropertyRefused;
        // Beyond a full turn the walk round the border has nothing to lay out.
        mSweepAngle = std::clamp(degrees, 0.0f, 360.0f) * kRadiansPerDegree;
        UpdateTexCoords();
    } else if (name == kDirection) {
        std::string word = value.ToString();
        NormalizeKey(word);
        uint8_t counterclockwise = 0;
        if (word == "counterclockwise") counterclockwise = 1;
        else if (word != "clockwise") return kPropertyRefused;
        if (counterclockwise != mCounterclockwise) {
            mCounterclockwise = counterclockwise;
            SetRotation(mRotation);
        }
    } else {
        return CAbsGauge::SetBuiltinProperty(name, value);
    }
    return kPropertyHandled;
}

void CRadialGauge::GetBuiltinProperties(CPropertyMap& properties) {
    properties[kAngle] = CValue(mSweepAngle * kDegreesPerRadian);
    properties[kDirection] = CValue(mCounterclockwise ? "Counterclockwise" : "Clockwise");
    CAbsGauge::GetBuiltinProperties(properties);
}

CPropertyNameSet& CRadialGauge::GetBuiltinPropertyNames() { return msBuiltinNames; }
