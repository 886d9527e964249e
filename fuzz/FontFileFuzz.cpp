// Font files come from packs: any bytes read as a font file must return,
// and a font that loads must let text of every code from 0 to 255 be built,
// measured, re-texted, re-coloured and released, and survive a mode change,
// with every item position and vertex a finite number and nothing left once
// the manager is cleaned up.
//
// The set-up: the program's classes, a database, the engine as "3DEngine",
// a resource manager as "ResMgr" with the material and font generators and
// the texture "glyphs.tga", and a font manager told of a renderer. A font
// that loads is entered as "fuzz-44.font", the key of "fuzz" at 10 lines.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "engine3d/3DEngine.h"
#include "engine3d/MeshNode.h"
#include "engine3d/ModelNode.h"
#include "engine3d/PS2OpenGLRenderer.h"
#include "engine3d/RenderEvents.h"
#include "engine3d/Texture.h"
#include "geometry/AbsMesh.h"
#include "geometry/Material.h"
#include "god/AbsGameObjectDB.h"
#include "god/GameObjectDB.h"
#include "hud/FontManager.h"
#include "hud/FontResource.h"
#include "storage/MemoryStore.h"
#include "storage/ResourceManager.h"

namespace fontfilefuzz {

namespace {

constexpr uint32_t kPanel = 2;

struct SFontWorld {
    C3DEngine* engine = nullptr;
    CResourceManager* resources = nullptr;
    CFontManager* fonts = nullptr;
    CFontGenerator generator;
    CZOVObject* renderer = nullptr;

    SFontWorld() {
        SetLogEcho(0);
        EnlistProgramClasses();
        RegisterStaticClasses();
        CAbsGameObjectDB::SetGOD(new CGameObjectDB);
        engine = new C3DEngine;
        GetClassManager()->RegisterObject("3DEngine", engine);
        resources = new CResourceManager(0);
        // Nothing rests in the cache: each input's font goes with it.
        resources->SetCacheLimit(0);
        GetClassManager()->RegisterObject("ResMgr", resources);
        resources->LoadGenerator(CMaterialGenerator::kClassID, nullptr);
        resources->LoadGenerator(CFontGenerator::kClassID, nullptr);
        auto* texture = new CTexture;
        texture->Allocate(2, 2, 32);
        texture->SetName("glyphs.tga");
        resources->AddResource(texture);
        fonts = new CFontManager;
        GetClassManager()->RegisterObject("FontMgr", fonts);
        // Only "a renderer exists" matters to the fonts: it is never started.
        renderer = GetClassManager()->CreateObject(CPS2OpenGLRenderer::kClassID, nullptr);
        ModeChange();
    }
    void ModeChange() {
        CRenderChangeEvent event;
        event.renderer = dynamic_cast<CRenderer*>(renderer);
        event.kind = kRenderChangeModeChanged;
        fonts->HandleEvent(event, nullptr);
    }
};

bool Finite(const float* p, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(p[i])) return false;
    return true;
}

// The item's node position and every vertex of its mesh are finite numbers.
bool ItemIsFinite(const CFontManager& fonts, uint32_t handle) {
    CModelNode* node = fonts.GetItemNode(handle);
    if (!node) return true;
    if (!Finite(node->GetLocalPosition(), 3)) return false;
    CAbsMesh* mesh = fonts.GetItemMesh(handle);
    for (uint32_t s = 0; mesh && s < mesh->GetNumSubMeshes(); ++s) {
        CAbsSubMesh* sub = mesh->GetSubMesh(s);
        for (uint32_t v = 0; v < sub->GetNumActiveVertices(); ++v) {
            if (!Finite(sub->GetVertexPosition(v), 3)) return false;
            if (sub->GetNumTexCoordSets() && !Finite(sub->GetTexCoords(0) + 2 * v, 2)) return false;
        }
    }
    return true;
}

void Exercise(SFontWorld& world, const std::string& key, const std::string& text, float x) {
    CFontManager& fonts = *world.fonts;
    uint32_t handle = 0;
    float height = 0.0f, width = 0.0f;
    fonts.MeasureText(text, key, height, width);
    if (fonts.CreateTextItem(text, key, CVector3(x, 10.4f, 1.0f), 0xFFFFFFFFu, handle, kPanel) != 0) {
        if (fonts.IsItemLive(handle)) __builtin_trap();
        return;
    }
    if (!ItemIsFinite(fonts, handle)) __builtin_trap();
    fonts.SetTextItemText(text + text, handle, 0x80FF00FFu);
    fonts.SetTextItemColor(handle, 1, 0, 0x40000000u);
    fonts.SetTextItemPosition(handle, CVector3(x + 0.5f, 3.0f, 2.0f));
    if (!ItemIsFinite(fonts, handle)) __builtin_trap();
    if (text.size() > 1) {
        world.ModeChange();
        if (!ItemIsFinite(fonts, handle)) __builtin_trap();
    }
    if (fonts.ReleaseTextItem(handle) != 0) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SFontWorld* world = new SFontWorld();
    if (size > (1u << 16)) return 0;

    CMemoryStore item;
    item.Open();
    item.Write(data, static_cast<uint32_t>(size));
    item.SeekToStart();
    CResource* resource = nullptr;
    if (world->generator.LoadResource(world->resources, resource, "fuzz-44.font", item, nullptr, nullptr, 0) != 0)
        return 0;
    // Entered under the key, holding the reference given back at the end of
    // the input.
    world->resources->AddResource(resource);
    std::string key;
    if (world->fonts->RegisterFont("fuzz", 10, key, 0) == 0) {
        std::string every;
        for (uint32_t code = 0; code < 256; ++code) {
            Exercise(*world, key, std::string(1, static_cast<char>(code)), float(code));
            if (code) every.push_back(static_cast<char>(code));
        }
        Exercise(*world, key, every, 0.0f);
    }
    world->fonts->Cleanup();
    world->resources->ReleaseResource(resource);
    if (world->fonts->GetNumItems() != 0 || world->fonts->GetNumFonts() != 0) __builtin_trap();
    if (world->engine->GetPanelOverlayRoot(kPanel)->GetNumChildren() != 0) __builtin_trap();
    return 0;
}

}  // namespace fontfilefuzz
