#pragma once
// Bitmap fonts. A font file ("Font", extension "font") is a text of
// key=value lines that names the font's textures and gives, for every code
// of a contiguous range, the texture holding its glyph, the glyph's spacing
// (A before, B wide, C after) and its texture rectangle. CFontResource holds
// the table and one reference per texture it could get; CFontGenerator
// reads the file. The font manager is the only user.
#include <cstdint>
#include <string>
#include <vector>

#include "storage/Resource.h"
#include "storage/ResourceGenerator.h"

class CTexture;

struct SFontGlyph {
    uint32_t a = 0;        // blank advance before the image
    uint32_t b = 0;        // image width, and the quad's
    uint32_t c = 0;        // blank advance after the image
    uint32_t texture = 0;  // index into the font's textures
    float leftU = 0.0f;
    float rightU = 0.0f;
    float originV = 0.0f;  // v at the line's origin (y = 0)
    float farV = 0.0f;     // v at y = Height

    uint32_t Advance() const { return a + b + c; }
};

class CFontResource : public CResource {
public:
    static constexpr uint16_t kResTypeID = 0x1001;
    // The resource's size: empty, and added per glyph once loaded.
    static constexpr uint32_t kBaseSize = 64;
    static constexpr uint32_t kGlyphSize = 32;
    // The most codes a font may hold (the whole 16-bit range).
    static constexpr uint64_t kMaxGlyphs = 65536;
    // The tallest line a font may have, in screen units: the screen is 448
    // units high, and a taller glyph quad only smears across the picture.
    static constexpr uint32_t kMaxHeight = 1024;
    // The most textures a font may name: one per glyph at the most.
    static constexpr uint64_t kMaxTextures = kMaxGlyphs;

    CFontResource();
    // Gives its textures back.
    ~CFontResource() override;

    uint16_t GetResTypeID() const override { return kResTypeID; }
    // Empties the font: no glyphs (first code 1, last 0), no textures, no names.
    void Unload() override;
    // Gives the textures back; true.
    bool ReleaseDependencies() override;
    void LoadDependencies(CPackage* package) override;

    // None outside [first, last].
    const SFontGlyph* GetGlyph(uint32_t code) const;
    // None at or past the number of textures held, and for a slot whose
    // texture the resource manager did not have.
    CTexture* GetTexture(uint32_t index) const;
    uint32_t GetNumTextures() const { return static_cast<uint32_t>(mTextures.size()); }

    // Gets every named texture again through "ResMgr", one slot per name
    // (none where the manager has no such texture).
    void LoadTextures();
    // Gives every texture back and empties the slots.
    void ReleaseTextures();

    uint32_t GetFirstCode() const { return mFirstCode; }
    uint32_t GetLastCode() const { return mLastCode; }
    uint32_t GetHeight() const { return mHeight; }
    const std::vector<std::string>& GetTextureNames() const { return mTextureNames; }

private:
    friend class CFontGenerator;

    uint32_t mFirstCode = 1;
    uint32_t mLastCode = 0;
    uint32_t mHeight = 0;
    std::vector<std::string> mTextureNames;
    std::vector<CTexture*> mTextures;
    std::vector<SFontGlyph> mGlyphs;
};

class CFontGenerator : public CStdResGenerator<CFontResource> {
public:
    static constexpr uint32_t kClassID = 15026;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CResourceGenerator::IsKindOf(classID);
    }
    const char* GetTypeName() const override { return "Font"; }
    uint16_t GetResTypeID() const override { return CFontResource::kResTypeID; }
    const char* GetExtension() const override { return "font"; }

    // An empty font of the base size.
    int32_t CreateResource(CResourceManager* manager, CResource*& out, const std::string& name,
                           CResCreateArgs* args) override;

    // Reads the font file: 0; 1 for a file it refuses (logged at level 6,
    // naming the resource); the store's code when it cannot be read; 100 when
    // the glyph table cannot be had.
    int32_t ReadResource(CResourceManager* manager, CResource* resource, CStorage& item, CPackage* package,
                         uint8_t flag) override;
};
