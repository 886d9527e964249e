#include "hud/FontManager.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "core/ClassManager.h"
#include "core/NamedObjectCache.h"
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

// The services a text item is made with, kept: a text change makes one.
CResourceManager* FontResources()
{
    static CNamedObjectCache<CResourceManager> cache("ResMgr");
    return cache.Get();
}

CAbs3DEngine* FontEngine()
{
    static CNamedObjectCache<CAbs3DEngine> cache("3DEngine");
    return cache.Get();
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
    CResourceManager* manager = FontResources();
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
    // The spares built for it keep its textures in their materials.
    for (ItemRecord& record : mPool)
        if (record.mapped()->font == found->second.get()) DropNode(*record.mapped());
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

int32_t CFontManager::MakeItemNode(SItem& item, const CFontResource& font)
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
    const int32_t result = AddFontSubMeshes(*item.mesh, font);
    if (result != 0) DropNode(item);
    return result;
}

int32_t CFontManager::AddFontSubMeshes(CAbsMesh& mesh, const CFontResource& font)
{
    CResourceManager* manager = FontResources();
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
    ItemRecord made;
    SItem* item = existing;
    bool fresh = false;
    if (!existing) {
        made = TakeRecord(font);
        if (made.empty()) return 100;
        item = made.mapped().get();
        if (!item->node) {
            const int32_t result = MakeItemNode(*item, resource);
            if (result != 0) {
                ReturnRecord(std::move(made));
                return result;
            }
            fresh = true;
        } else {
            // A spare becomes what a new item would be: shown, its geometry
            // written afresh, last among its panel's items.
            item->node->SetHiddenFlag(false);
        }
        item->font = font;
    }
    if (!fresh) item->mesh->ResetSubMeshes();
    CAbsMesh& mesh = *item->mesh;
    // A font fetched again may have other textures than the item was made with.
    if (mesh.GetNumSubMeshes() != numTextures) {
        mesh.RemoveAllSubMeshes();
        if (AddFontSubMeshes(mesh, resource) != 0) {
            if (!made.empty()) ReturnRecord(std::move(made));
            return 1;
        }
    }

    // How many glyphs each texture draws; a character without a glyph fails
    // the build.
    mScratch.assign(numTextures, SSubMeshCursor{});
    for (unsigned char c : text) {
        const SFontGlyph* glyph = resource.GetGlyph(c);
        if (!glyph || glyph->texture >= numTextures) {
            if (!made.empty()) ReturnRecord(std::move(made));
            return 1;
        }
        ++mScratch[glyph->texture].glyphs;
    }
    for (uint32_t t = 0; t < numTextures; ++t) {
        const uint32_t count = mScratch[t].glyphs;
        CTexture* texture = resource.GetTexture(t);
        auto* subMesh = static_cast<CSubMesh*>(mesh.GetWritableSubMesh(t));
        if (!texture || count > CAbsSubMesh::kMaxVertices / 4 || !subMesh->SetNumVertices(4 * count)) {
            if (!made.empty()) ReturnRecord(std::move(made));
            return 1;
        }
        subMesh->ReserveTriangles(2 * count);
        if (FirstLayerTexture(*subMesh) != texture) {
            CMaterial* material = subMesh->GetMaterial();
            material->SetLayerTexture(0, texture);
            material->UpdateRenderSetup();
        }
        // The arrays hold the whole text now and do not move while it is
        // written.
        SSubMeshCursor& cursor = mScratch[t];
        cursor.subMesh = subMesh;
        cursor.positions = subMesh->GetPositions(0);
        cursor.colours = subMesh->GetColors(0);
        cursor.texCoords = subMesh->GetTexCoords(0);
        cursor.indices = subMesh->GetIndices(0);
    }

    item->font = font;
    item->text = text;
    item->colour = colour;
    item->panel = panel;

    // Glyph quads, written straight into the arrays: the corners on the
    // line's origin (y = 0) and at its height, and two triangles each.
    const float height = static_cast<float>(resource.GetHeight());
    float x = 0.0f;
    float farthest = 0.0f;  // squared distance of the farthest corner
    for (unsigned char c : text) {
        const SFontGlyph& glyph = *resource.GetGlyph(c);
        SSubMeshCursor& cursor = mScratch[glyph.texture];
        const float left = x + static_cast<float>(glyph.a);
        const float right = left + static_cast<float>(glyph.b);
        const uint32_t n = cursor.vertices;
        float* p = cursor.positions + 3 * n;
        p[0] = left, p[1] = 0.0f, p[2] = 0.0f;
        p[3] = left, p[4] = height, p[5] = 0.0f;
        p[6] = right, p[7] = 0.0f, p[8] = 0.0f;
        p[9] = right, p[10] = height, p[11] = 0.0f;
        float* uv = cursor.texCoords + 2 * n;
        uv[0] = glyph.leftU, uv[1] = glyph.originV;
        uv[2] = glyph.leftU, uv[3] = glyph.farV;
        uv[4] = glyph.rightU, uv[5] = glyph.originV;
        uv[6] = glyph.rightU, uv[7] = glyph.farV;
        uint32_t* rgba = cursor.colours + n;
        rgba[0] = rgba[1] = rgba[2] = rgba[3] = colour;
        uint16_t* index = cursor.indices + 3 * (n / 2);
        const auto v = static_cast<uint16_t>(n);
        index[0] = v, index[1] = uint16_t(v + 1), index[2] = uint16_t(v + 2);
        index[3] = uint16_t(v + 1), index[4] = uint16_t(v + 3), index[5] = uint16_t(v + 2);
        cursor.vertices = n + 4;
        const float reach = std::max(left * left, right * right) + height * height;
        if (reach > farthest) farthest = reach;
        x = right + static_cast<float>(glyph.c);
    }
    for (const SSubMeshCursor& cursor : mScratch) {
        if (!cursor.subMesh) continue;
        cursor.subMesh->SetNumActiveVertices(cursor.vertices);
        cursor.subMesh->SetNumActivePrimitives(cursor.vertices / 2);
    }
    // The radius the corners reach, as appending them one by one raises it.
    if (!text.empty()) mesh.RaiseRadius(std::sqrt(farthest));

    item->meshNode->UpdateRadiusFromMesh();
    if (!made.empty()) {
        CAbs3DEngine* engine = FontEngine();
        CSGNode* overlay = engine ? engine->GetPanelOverlayRoot(panel) : nullptr;
        if (!overlay) {
            ReturnRecord(std::move(made));
            return 1;
        }
        overlay->AddChild(item->node);
    }
    item->node->SetLocalPosition(Snap(position.x), Snap(position.y), position.z);
    item->width = x;
    if (!made.empty()) {
        made.key() = handle;
        mItems.insert(std::move(made));
    }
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

int32_t CFontManager::RemakeTextItem(uint32_t& handle, const std::string& text, const std::string& key,
                                     const CVector3& position, uint32_t colour, uint32_t panel)
{
    if (!mbRenderer || text.empty()) return 1;
    const auto font = mFonts.find(key);
    auto found = mItems.find(handle);
    if (font == mFonts.end() || found == mItems.end()) return 1;
    SItem& item = *found->second;
    if (item.font != font->second.get() || item.panel != panel) return 1;
    CAbs3DEngine* engine = FontEngine();
    CSGNode* overlay = engine ? engine->GetPanelOverlayRoot(panel) : nullptr;
    if (!overlay) return 1;
    const int32_t result = BuildTextGeometry(text, item.font, position, colour, handle, &item, panel);
    if (result != 0) return result;
    overlay->AddChild(item.node);  // last, where a new item goes
    // The same record under the next serial: the old handle is no longer live.
    auto entry = mItems.extract(found);
    entry.key() = NextSerial();
    handle = entry.key();
    mItems.insert(std::move(entry));
    mCurrentKey = key;
    return 0;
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
        if (first > last || first >= glyphs || !subMesh.HasVertexColors()) continue;
        const uint32_t end = std::min(last + 1, glyphs);
        uint32_t* colours = subMesh.GetColors(0);
        std::fill(colours + 4 * first, colours + 4 * end, colour);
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
    ReturnRecord(mItems.extract(found));
    return 0;
}

void CFontManager::DropNode(SItem& item)
{
    if (item.node) item.node->Release();
    item.node = nullptr;
    item.meshNode = nullptr;
    item.mesh = nullptr;
    item.font = nullptr;
}

void CFontManager::ReturnRecord(ItemRecord record)
{
    SItem& item = *record.mapped();
    if (mPool.size() >= kPoolCapacity) {
        DropNode(item);
        return;
    }
    if (!item.font) DropNode(item);
    if (item.node)
        if (CSGNode* parent = item.node->GetParent()) parent->RemoveChild(item.node);
    mPool.push_back(std::move(record));
}

CFontManager::ItemRecord CFontManager::NewRecord()
{
    std::unique_ptr<SItem> item(new (std::nothrow) SItem);
    if (!item) return {};
    // Handle 0 is never live: the entry stands there only to be taken out.
    return mItems.extract(mItems.emplace(0u, std::move(item)).first);
}

CFontManager::ItemRecord CFontManager::TakeRecord(const SFont* font)
{
    size_t pick = mPool.size();
    for (size_t i = mPool.size(); i-- > 0;) {
        const SItem& item = *mPool[i].mapped();
        if (item.node && item.font == font) {
            pick = i;
            break;
        }
        if (!item.node && pick == mPool.size()) pick = i;
    }
    if (pick == mPool.size()) {
        if (mPool.empty()) return NewRecord();
        pick = mPool.size() - 1;
    }
    ItemRecord record = std::move(mPool[pick]);
    mPool.erase(mPool.begin() + static_cast<std::ptrdiff_t>(pick));
    if (record.mapped()->font != font) DropNode(*record.mapped());
    return record;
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
    mPool.reserve(kPoolCapacity);
    while (mPool.size() < kPoolCapacity) {
        ItemRecord record = NewRecord();
        if (record.empty()) break;
        mPool.push_back(std::move(record));
    }
    ReserveItemTable();
}

void CFontManager::FreeItemPool()
{
    for (ItemRecord& record : mPool) DropNode(*record.mapped());
    mPool.clear();
    mPool.shrink_to_fit();
}

int32_t CFontManager::PrepareTextItems(const std::string& key, uint32_t count, uint32_t glyphs)
{
    if (!mbRenderer) return 1;
    auto found = mFonts.find(key);
    if (found == mFonts.end()) return 1;
    SFont* font = found->second.get();
    const CFontResource& resource = *font->resource;
    glyphs = std::min(glyphs, CAbsSubMesh::kMaxVertices / 4);
    mPool.reserve(kPoolCapacity);
    int32_t result = 0;
    for (uint32_t n = 0; n < count && result == 0; ++n) {
        auto bare = std::find_if(mPool.begin(), mPool.end(), [](const ItemRecord& r) { return !r.mapped()->node; });
        ItemRecord record;
        if (bare != mPool.end()) {
            record = std::move(*bare);
            mPool.erase(bare);
        } else if (mPool.size() < kPoolCapacity) {
            record = NewRecord();
            if (record.empty()) return 100;
        } else {
            break;
        }
        SItem& item = *record.mapped();
        result = MakeItemNode(item, resource);
        if (result == 0) {
            item.font = font;
            item.text.reserve(glyphs);
            for (uint32_t t = 0; t < item.mesh->GetNumSubMeshes(); ++t) {
                auto* subMesh = static_cast<CSubMesh*>(item.mesh->GetWritableSubMesh(t));
                subMesh->SetNumVertices(4 * glyphs);
                subMesh->ReserveTriangles(2 * glyphs);
            }
        }
        ReturnRecord(std::move(record));
    }
    ReserveItemTable();
    return result;
}

size_t CFontManager::GetNumSpareItems(const std::string& key) const
{
    auto found = mFonts.find(key);
    if (found == mFonts.end()) return 0;
    return static_cast<size_t>(std::count_if(mPool.begin(), mPool.end(), [&](const ItemRecord& r) {
        return r.mapped()->node && r.mapped()->font == found->second.get();
    }));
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
    // The spares' materials name the textures fetched before.
    for (ItemRecord& record : mPool) DropNode(*record.mapped());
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
