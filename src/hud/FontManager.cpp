#include "hud/FontManager.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "core/ClassManager.h"
#include "core/Utilities.h"
#include "engine3d/Abs3DEngine.h"
#include "engine3d/MeshNode.h"
#include "engine3d/ModelNode.h"
#include "engine3d/Texture.h"
#include "geometry/Material.h"
#include "geometry/ResourceRefs.h"
#include "hud/FontResource.h"
#include "storage/ResourceManager.h"

namespace {

// Whole units, in floating point: a huge or not-a-number position never
// goes through an integer conversion.
float Snap(float value) { return std::trunc(value + 0.5f); }

CTexture* FirstLayerTexture(const CAbsSubMesh& subMesh)
{
    const CMaterial* material = subMesh.GetMaterial();
    const CTextureLayer* layer = material ? material->GetLayer(0) : nullptr;
    return layer ? layer->texture : nullptr;
}

} // namespace

CFontManager::CFontManager() = default;

CFontManager::~CFontManager() { CFontManager::Cleanup(); }

void CFontManager::Cleanup()
{
    std::vector<uint32_t> handles;
    handles.reserve(mItems.size());
    for (const auto& entry : mItems) handles.push_back(entry.first);
    for (uint32_t handle : handles) ReleaseTextItem(handle);
    std::vector<std::string> keys;
    keys.reserve(mFonts.size());
    for (const auto& entry : mFonts) keys.push_back(entry.first);
    for (const std::string& key : keys) UnregisterFont(key);
    FreeItemPool();
}

std::string CFontManager::BuildFontKey(const std::string& name, uint32_t lines, uint32_t styleFlags)
{
    std::string key = NormalizedKey(name);
    if (styleFlags & (kStyleBold | kStyleItalic | kStyleUnderline)) {
        key += '-';
        if (styleFlags & kStyleBold) key += 'b';
        if (styleFlags & kStyleItalic) key += 'i';
        if (styleFlags & kStyleUnderline) key += 'u';
    }
    const uint32_t height = lines == 0 ? 0xFFFFFFFFu : kScreenHeight / lines;
    key += '-';
    key += std::to_string(height);
    key += ".font";
    return key;
}

// --- Fonts ---

int32_t CFontManager::RegisterFont(const std::string& name, uint32_t lines, std::string& key, uint32_t styleFlags)
{
    if (!mbRenderer || name.empty()) return 1;
    key = BuildFontKey(name, lines, styleFlags);
    if (mFonts.count(key)) return 0;
    std::unique_ptr<SFont> font(new (std::nothrow) SFont);
    if (!font) return 100;
    font->name = name;
    font->lines = lines;
    font->styleFlags = styleFlags;
    font->serial = NextSerial();
    return LoadFontResource(font, key);
}

int32_t CFontManager::LoadFontResource(std::unique_ptr<SFont>& font, const std::string& key)
{
    CResourceManager* manager = FindNamedObject<CResourceManager>("ResMgr");
    if (!manager) return 1;
    CResource* resource = nullptr;
    if (manager->GetResource(key, resource, nullptr, nullptr) != 0 || !resource) return 1;
    if (resource->GetResTypeID() != CFontResource::kResTypeID) {
        manager->ReleaseResource(resource);
        return 1;
    }
    font->resource = static_cast<CFontResource*>(resource);
    mFonts[key] = std::move(font);
    mCurrentKey = key;
    return 0;
}

int32_t CFontManager::UnregisterFont(const std::string& key)
{
    auto found = mFonts.find(key);
    if (found == mFonts.end()) return 1;
    ReleaseFontItems(found->second.get());
    GiveBack(found->second->resource);
    mFonts.erase(found);
    return 0;
}

void CFontManager::ReleaseFontItems(const SFont* font)
{
    std::vector<uint32_t> handles;
    for (const auto& [handle, item] : mItems)
        if (item->font == font) handles.push_back(handle);
    for (uint32_t handle : handles) ReleaseTextItem(handle);
}

// --- Text items ---

int32_t CFontManager::CreateTextItem(const std::string& text, const std::string& key, const CVector3& position,
                                     uint32_t colour, uint32_t& handle, uint32_t panel)
{
    if (!mbRenderer || text.empty()) return 1;
    auto found = mFonts.find(key);
    if (found == mFonts.end()) return 1;
    handle = NextSerial();
    const int32_t result = BuildTextGeometry(text, found->second.get(), position, colour, handle, nullptr, panel);
    if (result == 0) mCurrentKey = key;
    return result;
}

int32_t CFontManager::MakeItemNode(SItem& item)
{
    CClassManager* classes = GetClassManager();
    if (!classes) return 1;
    auto* model = dynamic_cast<CModelNode*>(classes->CreateObject(CModelNode::kClassID, nullptr));
    auto* meshNode = dynamic_cast<CMeshNode*>(classes->CreateObject(CMeshNode::kClassID, nullptr));
    if (!model || !meshNode) {
        if (model) model->Release();
        if (meshNode) meshNode->Release();
        return 100;
    }
    model->AddRef();
    // A flat overlay: the collision task and its path probes pass it by.
    meshNode->SetFlags(static_cast<uint8_t>(meshNode->GetFlags() | kMeshNodeFlatPath));
    model->AddLODChild(meshNode, 0.0f, 0.0f);
    item.node = model;
    item.meshNode = meshNode;
    item.mesh = meshNode->GetMesh();
    return 0;
}

int32_t CFontManager::AddFontSubMeshes(CAbsMesh& mesh, const CFontResource& font)
{
    CResourceManager* manager = FindNamedObject<CResourceManager>("ResMgr");
    if (!manager) return 1;
    for (uint32_t i = 0; i < font.GetNumTextures(); ++i) {
        CTexture* texture = font.GetTexture(i);
        if (!texture) return 1;
        CAbsSubMesh* subMesh = mesh.AddSubMesh();
        subMesh->AddTexCoordSet();
        CResource* made = nullptr;
        if (manager->CreateResource(CMaterial::kResType, made, nullptr) != 0 || !made) return 1;
        auto* material = static_cast<CMaterial*>(made);
        material->SetFogged(false);
        material->SetUnlit(true);
        subMesh->EnableVertexColors(true);
        // Blended by the glyph texels' alpha and the colour's: text is no
        // box, and a fade of the colour's alpha shows.
        subMesh->SetVertexAlpha(true);
        subMesh->SetMaterial(material);
        CTextureLayer layer;
        layer.kind = kLayerBase2;
        layer.texture = texture;
        material->AddLayer(layer);
        material->UpdateRenderSetup();
    }
    return 0;
}

int32_t CFontManager::BuildTextGeometry(const std::string& text, SFont* font, const CVector3& position,
                                        uint32_t colour, uint32_t handle, SItem* existing, uint32_t panel)
{
    const CFontResource& resource = *font->resource;
    const uint32_t numTextures = resource.GetNumTextures();
    std::unique_ptr<SItem> made;
    SItem* item = existing;
    if (existing) {
        existing->mesh->ResetSubMeshes();
    } else {
        if (!mPool.empty()) {
            made = std::move(mPool.back());
            mPool.pop_back();
        } else {
            made.reset(new (std::nothrow) SItem);
            if (!made) return 100;
        }
        item = made.get();
        int32_t result = MakeItemNode(*item);
        if (result == 0) result = AddFontSubMeshes(*item->mesh, resource);
        if (result != 0) {
            ReleaseItem(std::move(made));
            return result;
        }
    }
    CAbsMesh& mesh = *item->mesh;
    // A font fetched again may have other textures than the item was made with.
    if (mesh.GetNumSubMeshes() != numTextures) {
        mesh.RemoveAllSubMeshes();
        if (AddFontSubMeshes(mesh, resource) != 0) return 1;
    }

    for (uint32_t t = 0; t < numTextures; ++t) {
        uint32_t count = 0;
        for (unsigned char c : text) {
            const SFontGlyph* glyph = resource.GetGlyph(c);
            if (!glyph) {
                if (made) ReleaseItem(std::move(made));
                return 1;
            }
            if (glyph->texture == t) ++count;
        }
        CTexture* texture = resource.GetTexture(t);
        auto* subMesh = static_cast<CSubMesh*>(mesh.GetWritableSubMesh(t));
        if (!texture || count > CAbsSubMesh::kMaxVertices / 4 || !subMesh->SetNumVertices(4 * count)) {
            if (made) ReleaseItem(std::move(made));
            return 1;
        }
        subMesh->ReserveTriangles(2 * count);
        if (FirstLayerTexture(*subMesh) != texture) {
            CMaterial* material = subMesh->GetMaterial();
            material->SetLayerTexture(0, texture);
            material->UpdateRenderSetup();
        }
    }

    item->font = font;
    item->text = text;
    item->colour = colour;
    item->panel = panel;

    const float height = static_cast<float>(resource.GetHeight());
    float x = 0.0f;
    for (unsigned char c : text) {
        const SFontGlyph& glyph = *resource.GetGlyph(c);
        CAbsSubMesh& subMesh = *mesh.GetWritableSubMesh(glyph.texture);
        const float left = x + static_cast<float>(glyph.a);
        const float right = left + static_cast<float>(glyph.b);
        const auto n = static_cast<uint16_t>(subMesh.GetNumActiveVertices());
        const struct {
            float x, y, u, v;
        } corners[4] = {{left, 0.0f, glyph.leftU, glyph.originV},
                        {left, height, glyph.leftU, glyph.farV},
                        {right, 0.0f, glyph.rightU, glyph.originV},
                        {right, height, glyph.rightU, glyph.farV}};
        for (const auto& corner : corners) {
            const int32_t v = subMesh.AddVertex(corner.x, corner.y, 0.0f);
            subMesh.SetVertexColor(static_cast<uint32_t>(v), colour);
            subMesh.SetTexCoord(static_cast<uint32_t>(v), 0, corner.u, corner.v);
        }
        subMesh.AddTriangle(n, uint16_t(n + 1), uint16_t(n + 2));
        subMesh.AddTriangle(uint16_t(n + 1), uint16_t(n + 3), uint16_t(n + 2));
        x = right + static_cast<float>(glyph.c);
    }

    item->meshNode->UpdateRadiusFromMesh();
    if (made) {
        CAbs3DEngine* engine = FindNamedObject<CAbs3DEngine>("3DEngine");
        CSGNode* overlay = engine ? engine->GetPanelOverlayRoot(panel) : nullptr;
        if (!overlay) {
            ReleaseItem(std::move(made));
            return 1;
        }
        overlay->AddChild(item->node);
    }
    item->node->SetLocalPosition(Snap(position.x), Snap(position.y), position.z);
    item->width = x;
    if (made) mItems[handle] = std::move(made);
    return 0;
}

int32_t CFontManager::Retext(SItem& item, uint32_t handle, const std::string& text, uint32_t colour)
{
    if (item.node->GetDirtyBits() & kNodeDirtyTransform) item.node->Refresh(kNodeDirtyTransform);
    const float* at = item.node->GetLocalPosition();
    return BuildTextGeometry(text, item.font, CVector3(at[0], at[1], at[2]), colour, handle, &item, item.panel);
}

int32_t CFontManager::SetTextItemText(const std::string& text, uint32_t handle, uint32_t colour)
{
    auto found = mItems.find(handle);
    if (found == mItems.end()) return 1;
    return Retext(*found->second, handle, text, colour);
}

int32_t CFontManager::SetTextItemPosition(uint32_t handle, const CVector3& position)
{
    auto found = mItems.find(handle);
    if (found == mItems.end()) return 1;
    found->second->node->SetLocalPosition(position);
    return 0;
}

int32_t CFontManager::SetTextItemHidden(uint32_t handle, bool hidden)
{
    auto found = mItems.find(handle);
    if (found == mItems.end()) return 1;
    found->second->node->SetHiddenFlag(hidden);
    return 0;
}

int32_t CFontManager::SetTextItemColor(uint32_t handle, uint32_t first, uint32_t last, uint32_t colour)
{
    auto found = mItems.find(handle);
    if (found == mItems.end()) return 1;
    SItem& item = *found->second;
    item.colour = colour;
    if (last == 0) last = item.text.empty() ? 0 : static_cast<uint32_t>(item.text.size() - 1);
    for (uint32_t s = 0; s < item.mesh->GetNumSubMeshes(); ++s) {
        CAbsSubMesh& subMesh = *item.mesh->GetWritableSubMesh(s);
        subMesh.DropDisplayList();
        const uint32_t glyphs = subMesh.GetNumActiveVertices() / 4;
        for (uint32_t g = first; g <= last && g < glyphs; ++g)
            for (uint32_t v = 0; v < 4; ++v) subMesh.SetVertexColor(4 * g + v, colour);
    }
    return 0;
}

int32_t CFontManager::GetTextItemColor(uint32_t handle, uint32_t& colour) const
{
    auto found = mItems.find(handle);
    if (found == mItems.end()) return 1;
    colour = found->second->colour;
    return 0;
}

int32_t CFontManager::ReleaseTextItem(uint32_t handle)
{
    auto found = mItems.find(handle);
    if (found == mItems.end()) return 1;
    std::unique_ptr<SItem> item = std::move(found->second);
    mItems.erase(found);
    ReleaseItem(std::move(item));
    return 0;
}

void CFontManager::ReleaseItem(std::unique_ptr<SItem> item)
{
    if (item->node) item->node->Release();
    item->node = nullptr;
    item->meshNode = nullptr;
    item->mesh = nullptr;
    item->font = nullptr;
    if (mPool.size() < kPoolCapacity) mPool.push_back(std::move(item));
}

int32_t CFontManager::MeasureText(const std::string& text, const std::string& key, float& height, float& width) const
{
    if (!mbRenderer || text.empty()) return 1;
    auto found = mFonts.find(key);
    if (found == mFonts.end()) return 1;
    const CFontResource& resource = *found->second->resource;
    float advance = 0.0f;
    for (unsigned char c : text)
        if (const SFontGlyph* glyph = resource.GetGlyph(c)) advance += static_cast<float>(glyph->Advance());
    height = static_cast<float>(resource.GetHeight());
    width = advance;
    return 0;
}

// --- Spare records ---

void CFontManager::FillItemPool()
{
    while (mPool.size() < kPoolCapacity) {
        std::unique_ptr<SItem> item(new (std::nothrow) SItem);
        if (!item) return;
        mPool.push_back(std::move(item));
    }
}

void CFontManager::FreeItemPool()
{
    mPool.clear();
    mPool.shrink_to_fit();
}

// --- Bookmarks and render changes ---

void CFontManager::GoToBookmark(uint32_t mark)
{
    std::vector<std::string> keys;
    for (const auto& [key, font] : mFonts)
        if (font->serial >= mark) keys.push_back(key);
    for (const std::string& key : keys) UnregisterFont(key);
}

bool CFontManager::HandleEvent(CRenderChangeEvent& event,
                               CEventSource<CEventSink<CRenderChangeEvent>, CRenderChangeEvent>*)
{
    if (event.kind != kRenderChangeModeChanged) return true;
    mbRenderer = event.renderer != nullptr;
    ReloadAll();
    return true;
}

int32_t CFontManager::ReloadAll()
{
    std::vector<std::pair<std::string, std::unique_ptr<SFont>>> fonts;
    fonts.reserve(mFonts.size());
    for (auto& [key, font] : mFonts) fonts.emplace_back(key, std::move(font));
    mFonts.clear();
    for (auto& entry : fonts) GiveBack(entry.second->resource);

    int32_t result = 0;
    std::vector<std::unique_ptr<SFont>> lost;
    for (auto& [key, font] : fonts) {
        result = LoadFontResource(font, key);
        // A font that cannot be had again goes with its items, so no item
        // names a font that is not in the table.
        if (result != 0) lost.push_back(std::move(font));
    }
    for (const auto& font : lost) ReleaseFontItems(font.get());

    std::vector<uint32_t> handles;
    handles.reserve(mItems.size());
    for (const auto& entry : mItems) handles.push_back(entry.first);
    for (uint32_t handle : handles) {
        auto found = mItems.find(handle);
        if (found == mItems.end()) continue;
        SItem& item = *found->second;
        Retext(item, handle, std::string(item.text), item.colour);
    }
    return result;
}

// --- Inspection ---

CModelNode* CFontManager::GetItemNode(uint32_t handle) const
{
    auto found = mItems.find(handle);
    return found == mItems.end() ? nullptr : found->second->node;
}

CAbsMesh* CFontManager::GetItemMesh(uint32_t handle) const
{
    auto found = mItems.find(handle);
    return found == mItems.end() ? nullptr : found->second->mesh;
}

const std::string* CFontManager::GetItemText(uint32_t handle) const
{
    auto found = mItems.find(handle);
    return found == mItems.end() ? nullptr : &found->second->text;
}

float CFontManager::GetItemWidth(uint32_t handle) const
{
    auto found = mItems.find(handle);
    return found == mItems.end() ? 0.0f : found->second->width;
}
