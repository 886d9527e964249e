#include "weapons/PlanerSurface.h"

#include <algorithm>
#include <cmath>

#include "core/Log.h"
#include "core/Utilities.h"
#include "engine3d/CameraView.h"
#include "engine3d/SGNode.h"
#include "engine3d/Texture.h"
#include "geometry/AnimatedMesh.h"
#include "geometry/Material.h"
#include "geometry/SubMesh.h"
#include "storage/ResourceManager.h"

namespace {

// Texture coordinates 0 and 1 are rewritten while drawn, and colours.
constexpr uint32_t kSurfaceDynamicBits = kSubMeshDynamicTexCoords0 | kSubMeshDynamicTexCoords1 | kSubMeshDynamicColors;
constexpr uint32_t kBytesPerQuad = 100;

enum class ESurfaceProp { Size, TileSize, Level, Texture, Detail, ScrollU, ScrollV, Fade, Track, Scroll, Additive, None };
struct SSurfacePropName {
    const char* name;
    ESurfaceProp prop;
};
const SSurfacePropName kSurfaceProps[] = {
    {"size", ESurfaceProp::Size},       {"tilesize", ESurfaceProp::TileSize}, {"level", ESurfaceProp::Level},
    {"texture", ESurfaceProp::Texture}, {"detail", ESurfaceProp::Detail},     {"scrollu", ESurfaceProp::ScrollU},
    {"scrollv", ESurfaceProp::ScrollV}, {"fade", ESurfaceProp::Fade},         {"track", ESurfaceProp::Track},
    {"scroll", ESurfaceProp::Scroll},   {"additive", ESurfaceProp::Additive},
};

ESurfaceProp FindSurfaceProp(const std::string& name)
{
    for (const SSurfacePropName& entry : kSurfaceProps)
        if (name == entry.name) return entry.prop;
    return ESurfaceProp::None;
}

// An offset moved by whole units until it lies within [-1, 1].
double WrappedOffset(double offset)
{
    if (offset > 1.0) offset -= std::ceil(offset - 1.0);
    else if (offset < -1.0) offset += std::ceil(-1.0 - offset);
    return std::isfinite(offset) ? offset : 0.0;
}

CResourceManager* SurfaceResources() { return FindNamedObject<CResourceManager>("ResMgr"); }

void GiveTextureBack(CTexture*& texture)
{
    if (!texture) return;
    CResource* resource = texture;
    texture = nullptr;
    if (CResourceManager* manager = SurfaceResources()) manager->ReleaseResource(resource);
}

}  // namespace

CPlanerSurface::CPlanerSurface()
{
    if (msBuiltinNames.empty()) AddBuiltinPropertyNames(msBuiltinNames);
    SetFlag(kUpdate, true);
    SetFlag(kPanelDraw, true);
    SetFlag(kCollision, true);
    SetFlag(kCollidableMark, true);
}

CPlanerSurface::~CPlanerSurface() { ReleaseTextures(); }

void CPlanerSurface::Cleanup()
{
    ReleaseTextures();
    mpSubMesh = nullptr;
    CSurface::Cleanup();
}

void CPlanerSurface::ReleaseTextures()
{
    GiveTextureBack(mpTexture);
    GiveTextureBack(mpDetailTexture);
}

void CPlanerSurface::AddBuiltinPropertyNames(CPropertyNameSet& names)
{
    for (const SSurfacePropName& entry : kSurfaceProps) names.insert(entry.name);
    CActor::AddBuiltinPropertyNames(names);
}

CPropertyNameSet& CPlanerSurface::GetBuiltinPropertyNames() { return msBuiltinNames; }

int32_t CPlanerSurface::GridSize(int32_t size, int32_t tileSize)
{
    if (tileSize <= 0) return 1;
    const int64_t tiles = (int64_t(size) + tileSize - 1) / tileSize;
    return int32_t(std::clamp<int64_t>(tiles >> 3, 1, kMaxGrid));
}

uint32_t CPlanerSurface::GetFadeColour() const
{
    if (HasFlag(kAdditive)) return 0xFF000000u | mFade << 16 | mFade << 8 | mFade;
    return mFade << 24 | 0x00FFFFFFu;
}

// --- Building --------------------------------------------------------------

CMaterial* CPlanerSurface::BuildMaterial(CMaterial* material)
{
    if (!material) {
        CResourceManager* manager = SurfaceResources();
        CResource* made = nullptr;
        if (!manager || manager->CreateResource(CMaterial::kResType, made, nullptr) != 0) return nullptr;
        material = dynamic_cast<CMaterial*>(made);
        if (!material) return nullptr;
    }
    material->SetTwoSided(false);
    material->SetAdditive(HasFlag(kAdditive));
    material->SetUnlit(true);
    material->SetFogged(true);
    if (material->GetNumLayers() >= 1) {
        if (material->GetLayer(0)->texture != mpTexture) material->SetLayerTexture(0, mpTexture);
    } else if (mpTexture) {
        CTextureLayer layer;
        layer.texture = mpTexture;
        layer.name = mpTexture->GetNameText();
        layer.kind = kLayerBase2;
        layer.wrapS = layer.wrapT = 0;
        material->AddLayer(layer);
    }
    if (material->GetNumLayers() >= 2) {
        if (material->GetLayer(1)->texture != mpDetailTexture) material->SetLayerTexture(1, mpDetailTexture);
    } else if (mpDetailTexture && mpTexture) {
        CTextureLayer layer;
        layer.texture = mpDetailTexture;
        layer.name = mpDetailTexture->GetNameText();
        layer.kind = kLayerDetail;
        layer.channel = 1;
        layer.wrapS = layer.wrapT = 0;
        material->AddLayer(layer);
    }
    material->UpdateRenderSetup();
    return material;
}

void CPlanerSurface::BuildMesh()
{
    CAnimatedMesh* mesh = GetMesh();
    if (!mesh) return;
    mesh->ResetSubMeshes();
    CAbsSubMesh* sub = mesh->GetWritableSubMesh(0);
    if (!sub) sub = mesh->AddSubMesh();
    mpSubMesh = sub;
    sub->Reset();
    sub->EnableVertexColors(true);
    sub->SetVertexAlpha(true);
    CMaterial* material = BuildMaterial(sub->GetMaterial());
    if (!sub->GetMaterial() && material) sub->SetMaterial(material);

    const int32_t n = GridSize(mSize, mTileSize);
    const int32_t step = mSize / n;
    Log(kLogInfo, "Planer surface %s is now %d bytes.", GetFullName().c_str(), int(uint32_t(n * n) * kBytesPerQuad));
    sub->SetDisplayListEnabled(true);
    sub->AddFlags(kSurfaceDynamicBits);
    const uint32_t quads = uint32_t(n * n);
    sub->SetVertexCapacity(quads * 4);
    sub->SetIndexCapacity(quads * 6);
    while (sub->GetNumTexCoordSets() < 2) sub->AddTexCoordSet();

    const int32_t half = mSize >> 1;
    const float size = float(mSize);
    for (int32_t r = 0; r < n; ++r) {
        const int32_t y = -half + r * step;
        for (int32_t c = 0; c < n; ++c) {
            const int32_t x = -half + c * step;
            const float x0 = float(x), y0 = float(y), x1 = float(x + step), y1 = float(y + step);
            const float u0 = float(x + half) / size, v0 = float(y + half) / size;
            const float u1 = float(x + half + step) / size, v1 = float(y + half + step) / size;
            const struct {
                float x, y, u, v, du, dv;
            } corners[4] = {{x0, y0, u0, v0, -4, -4}, {x0, y1, u0, v1, -4, 4}, {x1, y1, u1, v1, 4, 4}, {x1, y0, u1, v0, 4, -4}};
            const uint32_t k = sub->GetNumActiveVertices();
            for (const auto& corner : corners) {
                const uint32_t i = uint32_t(sub->AddVertex(corner.x, corner.y, 0.0f));
                sub->SetTexCoord(i, 0, corner.u, corner.v);
                sub->SetTexCoord(i, 1, corner.du, corner.dv);
                sub->SetVertexColor(i, 0xFFFFFFFFu);
            }
            sub->AddTriangle(uint16_t(k + 2), uint16_t(k + 1), uint16_t(k));
            sub->AddTriangle(uint16_t(k + 2), uint16_t(k), uint16_t(k + 3));
        }
    }
    const float h = float(half);
    mesh->SetBoundingBox(CVector3(-h, -h, -0.5f), CVector3(h, h, 0.5f));
    mesh->SetBoxValid(true);
    mesh->SetRadius(h);
    // The node's own frame: its bound sits on its origin.
    if (CSGNode* node = GetNode()) node->SetBoundingSphere(0.0f, 0.0f, 0.0f, h);
    RefreshMeshNode();
}

void CPlanerSurface::PlaceAtLevel()
{
    CSGNode* node = GetNode();
    if (!node) return;
    const float* local = node->GetLocalPosition();
    SetLocalPositionXYZ(local[0], local[1], float(mLevel));
}

void CPlanerSurface::RebuildMesh()
{
    BuildMesh();
    PlaceAtLevel();
    CSurface::RebuildMesh();
}

void CPlanerSurface::Refresh()
{
    if (!GetMesh()) return;
    BuildMesh();
    PlaceAtLevel();
    CSurface::Refresh();
}

bool CPlanerSurface::SetFlag(uint32_t mask, bool on)
{
    if (!CSurface::SetFlag(mask, on)) return false;
    switch (mask) {
    case kAdditive:
        if (mpSubMesh) {
            CMaterial* material = BuildMaterial(mpSubMesh->GetMaterial());
            if (material && material != mpSubMesh->GetMaterial()) mpSubMesh->SetMaterial(material);
        }
        break;
    case kTrack:
        if (on) SetFlag(kScroll, false);
        else Refresh();
        break;
    case kScroll:
        if (on) SetFlag(kTrack, false);
        else Refresh();
        break;
    default: break;
    }
    return true;
}

// --- Per frame -------------------------------------------------------------

void CPlanerSurface::WriteQuads(uint32_t set, float u, float v)
{
    CAbsSubMesh* sub = mpSubMesh;
    if (!sub || sub->GetNumTexCoordSets() <= set) return;
    const uint32_t n = uint32_t(GridSize(mSize, mTileSize));
    const uint32_t quads = std::min(n * n, sub->GetNumActiveVertices() / 4);
    const uint32_t colour = GetFadeColour();
    const float corners[4][2] = {{u - 4, v - 4}, {u - 4, v + 4}, {u + 4, v + 4}, {u + 4, v - 4}};
    float* coords = sub->GetTexCoords(set);
    uint32_t* colours = sub->GetColors();
    for (uint32_t q = 0; q < quads; ++q) {
        for (uint32_t i = 0; i < 4; ++i) {
            coords[2 * (4 * q + i)] = corners[i][0];
            coords[2 * (4 * q + i) + 1] = corners[i][1];
            colours[4 * q + i] = colour;
        }
    }
}

bool CPlanerSurface::Update(float ms)
{
    if (!HasFlag(kScroll)) return true;
    mfScrollOffsetU = float(WrappedOffset(double(mfScrollOffsetU) + 0.001 * ms * mfScrollRateU));
    mfScrollOffsetV = float(WrappedOffset(double(mfScrollOffsetV) + 0.001 * ms * mfScrollRateV));
    WriteQuads(0, mfScrollOffsetU, mfScrollOffsetV);
    return true;
}

void CPlanerSurface::OnPanelDraw(CPanelDrawEvent& event, CPanelDrawSource*)
{
    if (event.phase != kPanelDrawBefore || !event.view || IsHidden() || !IsEnabled() || !HasFlag(kTrack)) return;
    const float x = event.view->eye[0];
    const float y = event.view->eye[1];
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    SetLocalPositionXYZ(x, y, float(mLevel));
    const float tilesX = x / float(mTileSize);
    const float tilesY = y / float(mTileSize);
    WriteQuads(1, tilesX - std::trunc(tilesX), tilesY - std::trunc(tilesY));
}

// --- Textures --------------------------------------------------------------

bool CPlanerSurface::SetTextureOf(CTexture*& slot, const std::string& name)
{
    if (!slot && name.empty()) return true;
    if (slot && (slot->GetNameText() == name || slot->GetNameText() == NormalizedKey(name))) return true;
    GiveTextureBack(slot);
    if (!name.empty()) {
        CResourceManager* manager = SurfaceResources();
        CResource* found = nullptr;
        if (!manager || manager->GetResource(name, found, nullptr, nullptr) != 0 || !found) return false;
        slot = dynamic_cast<CTexture*>(found);
        if (!slot) {
            manager->ReleaseResource(found);
            return false;
        }
    }
    Refresh();
    return true;
}

bool CPlanerSurface::SetTexture(const std::string& name) { return SetTextureOf(mpTexture, name); }

bool CPlanerSurface::SetDetailTexture(const std::string& name) { return SetTextureOf(mpDetailTexture, name); }

// --- Properties ------------------------------------------------------------

uint8_t CPlanerSurface::GetBuiltinProperty(const std::string& name, CValue& value)
{
    switch (FindSurfaceProp(name)) {
    case ESurfaceProp::Size: value.SetLong(mSize); break;
    case ESurfaceProp::TileSize: value.SetLong(mTileSize); break;
    case ESurfaceProp::Level: value.SetLong(mLevel); break;
    case ESurfaceProp::Texture: value.SetString(mpTexture ? mpTexture->GetNameText() : std::string("NULL")); break;
    case ESurfaceProp::Detail: value.SetString(mpDetailTexture ? mpDetailTexture->GetNameText() : std::string("NULL")); break;
    case ESurfaceProp::ScrollU: value.SetFloat(mfScrollRateU); break;
    case ESurfaceProp::ScrollV: value.SetFloat(mfScrollRateV); break;
    case ESurfaceProp::Fade: value.SetULong(mFade); break;
    case ESurfaceProp::Track: value.SetBool(HasFlag(kTrack)); break;
    case ESurfaceProp::Scroll: value.SetBool(HasFlag(kScroll)); break;
    case ESurfaceProp::Additive: value.SetBool(HasFlag(kAdditive)); break;
    case ESurfaceProp::None: return CActor::GetBuiltinProperty(name, value);
    }
    return kPropertyHandled;
}

uint8_t CPlanerSurface::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    switch (FindSurfaceProp(name)) {
    case ESurfaceProp::Size:
    case ESurfaceProp::TileSize: {
        // The grid rule and the tracking divide by them.
        const int32_t number = value.AsLong();
        if (number <= 0) return kPropertyRefused;
        (FindSurfaceProp(name) == ESurfaceProp::Size ? mSize : mTileSize) = number;
        Refresh();
        break;
    }
    case ESurfaceProp::Level:
        mLevel = value.AsLong();
        Refresh();
        break;
    case ESurfaceProp::Texture: SetTexture(value.ToString()); break;
    case ESurfaceProp::Detail: SetDetailTexture(value.ToString()); break;
    case ESurfaceProp::ScrollU:
    case ESurfaceProp::ScrollV: {
        const float rate = value.AsFloat();
        if (!std::isfinite(rate)) return kPropertyRefused;
        (FindSurfaceProp(name) == ESurfaceProp::ScrollU ? mfScrollRateU : mfScrollRateV) = rate;
        break;
    }
    case ESurfaceProp::Fade: mFade = value.AsULong(); break;
    case ESurfaceProp::Track: SetFlag(kTrack, value.AsBool()); break;
    case ESurfaceProp::Scroll: SetFlag(kScroll, value.AsBool()); break;
    case ESurfaceProp::Additive: SetFlag(kAdditive, value.AsBool()); break;
    case ESurfaceProp::None: return CActor::SetBuiltinProperty(name, value);
    }
    return kPropertyHandled;
}

void CPlanerSurface::GetBuiltinProperties(CPropertyMap& properties)
{
    for (const SSurfacePropName& entry : kSurfaceProps) GetBuiltinProperty(entry.name, properties[entry.name]);
    CActor::GetBuiltinProperties(properties);
}
