#pragma once
// The sample 11-pixel font and a font manager to show it, for the text
// benchmarks and fuzz targets that lay out text without a disc.
#include <cstdint>
#include <string>

#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/ProgramClasses.h"
#include "engine3d/3DEngine.h"
#include "engine3d/PS2OpenGLRenderer.h"
#include "engine3d/RenderEvents.h"
#include "engine3d/Texture.h"
#include "fonttool/FontTool.h"
#include "geometry/Material.h"
#include "god/AbsGameObjectDB.h"
#include "god/GameObjectDB.h"
#include "hud/FontManager.h"
#include "hud/FontResource.h"
#include "storage/MemoryStore.h"
#include "storage/ResourceManager.h"

struct SSampleFont {
    CFontManager* fonts = nullptr;   // registered as "FontMgr"
    CZOVObject* renderer = nullptr;  // the renderer the fonts were told of; never started
    std::string fontText;            // the font file's text
    std::string key;                 // "Arial" at 40, the default font

    // The font file's text in a store, ready to be read from its start.
    void Fill(CMemoryStore& item) const
    {
        item.Open();
        item.Write(fontText.data(), static_cast<uint32_t>(fontText.size()));
        item.SeekToStart();
    }
};

// Loads the material and font generators, adds a 2x2 stand-in texture
// "arial-11.tga" and the font "arial-11.font" made by the font tool, and
// registers a font manager that has seen a renderer (only "a renderer
// exists" matters to the fonts). False when the font does not load or
// register.
inline bool InstallSampleFont(CResourceManager& resources, SSampleFont& out)
{
    resources.LoadGenerator(CMaterialGenerator::kClassID, nullptr);
    resources.LoadGenerator(CFontGenerator::kClassID, nullptr);
    auto* texture = new CTexture;
    texture->Allocate(2, 2, 32);
    texture->SetName("arial-11.tga");
    resources.AddResource(texture);
    out.fontText = fonttool::MakeFont(11, "arial-11.tga").fontText;
    CMemoryStore item;
    out.Fill(item);
    CFontGenerator generator;
    CResource* font = nullptr;
    if (generator.LoadResource(&resources, font, "arial-11.font", item, nullptr, nullptr, 0) != 0) return false;
    resources.AddResource(font);
    out.fonts = new CFontManager;
    GetClassManager()->RegisterObject("FontMgr", out.fonts);
    out.renderer = GetClassManager()->CreateObject(CPS2OpenGLRenderer::kClassID, nullptr);
    CRenderChangeEvent event;
    event.renderer = dynamic_cast<CRenderer*>(out.renderer);
    event.kind = kRenderChangeModeChanged;
    out.fonts->HandleEvent(event, nullptr);
    if (out.fonts->RegisterFont("Arial", 40, out.key, 0) != 0) return false;
    out.fonts->SetDefaultFontKey(out.key);
    return true;
}

// What text widgets draw through, with the sample font to draw in.
struct SSampleTextWorld {
    C3DEngine* engine = nullptr;              // registered as "3DEngine"
    CResourceManager* resources = nullptr;    // registered as "ResMgr", holding the font
    SSampleFont font;
};

// Registers the program's classes, makes a game-object database, the
// engine and a resource manager, and installs the sample font in it. False
// when the font does not load or register.
inline bool MakeSampleTextWorld(SSampleTextWorld& out)
{
    EnlistProgramClasses();
    RegisterStaticClasses();
    CAbsGameObjectDB::SetGOD(new CGameObjectDB);
    out.engine = new C3DEngine;
    GetClassManager()->RegisterObject("3DEngine", out.engine);
    out.resources = new CResourceManager(0);
    GetClassManager()->RegisterObject("ResMgr", out.resources);
    return InstallSampleFont(*out.resources, out.font);
}
