#pragma once
// The page fixture with the font and material generators, solid textures,
// font files written in the test (CR LF lines, as fonts are written) and
// loaded from packs, and a font manager that has been told a renderer
// exists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/ClassManager.h"
#include "engine3d/RenderEvents.h"
#include "engine3d/Texture.h"
#include "geometry/Material.h"
#include "hud/FontResource.h"
#include "hud/HudFixture.h"
#include "storage/MemoryStore.h"

// The lines of a three-glyph font, codes 65 to 67, height 10, one texture
// "glyphs.tga": A = 1, B = 6, C = 2 for 'A'; 0, 8, 0 for 'B'; 2, 4, 1 for 'C'.
inline std::vector<std::string> SmallFontLines() {
    return {"FileType=font",    "Version=1",
            "StartChar=65",     "EndChar=67",
            "Height=10",        "NumTextures=1",
            "Texture0=glyphs.tga",
            "Char65=0,1,6,2,0.0,0.0,0.25,1.0",
            "Char66=0,0,8,0,0.25,0.0,0.5,1.0",
            "Char67=0,2,4,1,0.5,0.0,0.75,1.0"};
}

// The lines with the line of that key (case as written) replaced, or
// removed when line is empty, or added when the key is not there.
inline std::vector<std::string> With(std::vector<std::string> lines, const std::string& key, const std::string& line) {
    auto it = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(key + "=", 0) == 0; });
    if (it == lines.end()) {
        if (!line.empty()) lines.push_back(line);
    } else if (line.empty()) {
        lines.erase(it);
    } else {
        *it = line;
    }
    return lines;
}

inline std::string FontText(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

class FontFixture : public HudFixture {
protected:
    void SetUp() override {
        HudFixture::SetUp();
        ASSERT_EQ(resources->LoadGenerator(CMaterialGenerator::kClassID, nullptr), 0);
        ASSERT_EQ(resources->LoadGenerator(CFontGenerator::kClassID, nullptr), 0);
    }

    // A resource texture of one colour, 2 x 2 pixels.
    CTexture* AddTexture(const std::string& name, uint32_t colour = 0xFFFFFFFFu) {
        auto* texture = new CTexture;
        texture->Allocate(2, 2, 32);
        texture->SetName(name);
        auto* pixels = static_cast<uint32_t*>(texture->pixels);
        std::fill(pixels, pixels + 4, colour);
        EXPECT_EQ(resources->AddResource(texture), 0);
        return texture;
    }

    // Reads the text through the font generator as the resource `name`:
    // the result, and the resource in `out` on success (give it back with
    // DestroyFont).
    int32_t ReadFont(const std::string& text, CFontResource*& out, const std::string& name = "test.font") {
        CMemoryStore item;
        item.Open();
        item.Write(text.data(), static_cast<uint32_t>(text.size()));
        item.SeekToStart();
        CResource* resource = nullptr;
        const int32_t code = fontGenerator.LoadResource(resources, resource, name, item, nullptr, nullptr, 0);
        out = static_cast<CFontResource*>(resource);
        return code;
    }
    void DestroyFont(CFontResource*& font) {
        CResource* resource = font;
        fontGenerator.DestroyResource(resources, resource);
        font = nullptr;
    }

    CFontGenerator fontGenerator;
};

#include "hud/FontManager.h"
#include "support/RecordingRenderer.h"

// A font manager published as "FontMgr" that has been told of a renderer,
// with the small font packed as "small-44.font" (the key of "small" at 10
// lines) and its texture.
class FontManagerFixture : public FontFixture {
protected:
    void SetUp() override {
        FontFixture::SetUp();
        glyphs = AddTexture("glyphs.tga");
        const std::string file = "fonts.pak";
        WritePack(file, {{"small-44.font", FontText(SmallFontLines())},
                         {"other-44.font", FontText(With(SmallFontLines(), "Height", "Height=20"))}});
        ASSERT_EQ(resources->LoadPackage(file, fontPack, 0), 0);
        fonts = new CFontManager;
        GetClassManager()->RegisterObject("FontMgr", fonts);
        ModeChanged();
    }
    void TearDown() override {
        GetClassManager()->UnregisterObject("FontMgr");
        delete fonts;
        FontFixture::TearDown();
    }

    void ModeChanged(uint8_t kind = kRenderChangeModeChanged, CRenderer* with = nullptr) {
        CRenderChangeEvent event;
        event.renderer = with ? with : &renderer;
        event.kind = kind;
        EXPECT_TRUE(fonts->HandleEvent(event, nullptr));
    }
    std::string Register(const std::string& name = "small", uint32_t lines = 10) {
        std::string key;
        EXPECT_EQ(fonts->RegisterFont(name, lines, key, 0), 0);
        return key;
    }
    uint32_t Create(const std::string& text, const std::string& key = "small-44.font", CVector3 at = CVector3(),
                    uint32_t colour = 0xFFFFFFFFu, uint32_t panel = 2) {
        uint32_t handle = 0;
        EXPECT_EQ(fonts->CreateTextItem(text, key, at, colour, handle, panel), 0);
        return handle;
    }

    CRecordingRenderer renderer;
    CFontManager* fonts = nullptr;
    CTexture* glyphs = nullptr;
    std::string fontPack;
};
