#pragma once
// Textures: a bitmap (ZOVBitmap: size, depth, channel layout, pixels and an
// optional 256-word palette) and the texture resource ("Tex Texture",
// "tex") that carries one. A ".tex" file is a TGA image: colour-mapped
// 8-bit images keep depth 8 with their palette; true-colour and grey images
// become depth 32 with 0xAABBGGRR pixels, the top row first. The reader
// checks every header field, colour-map size and run-length packet against
// the image before it writes a pixel, so a damaged file is refused whole.
// Loaded textures keep their pixels; a renderer makes its device copy on
// first use. The texture remembers which renderer holds that copy, so that
// ReleaseDeviceData and the texture's end give it back to that renderer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "storage/Resource.h"
#include "storage/ResourceGenerator.h"

struct ZOVBitmap {
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t depth = 0;                 // bits per pixel: 8 palettised, 32 RGBA
    uint8_t channelBits[4] = {0, 0, 0, 0};   // R, G, B, A
    uint8_t channelShifts[4] = {0, 0, 0, 0};
    void* pixels = nullptr;            // not owned
    uint32_t* palette = nullptr;       // 256 words for depth 8; not owned

    // Attaches the buffers; all null detaches. Whoever attached them frees them.
    static void SetBuffers(ZOVBitmap& bitmap, void* pixels, uint32_t* palette);
    // 8,8,8,8 at 0,8,16,24 for depth 32; nothing for depth 8.
    void SetStandardChannels();
};

class CRenderer;

class CTexture : public CResource, public ZOVBitmap {
public:
    static constexpr uint16_t kResType = 0x0204;
    static constexpr uint32_t kMaxSide = 4096;

    CTexture() = default;
    // Gives the device copy back.
    ~CTexture() override;

    uint16_t GetResTypeID() const override { return kResType; }
    // Frees the pixels and palette; size 0.
    void Unload() override;
    // The renderer holding the device copy lets it go.
    void ReleaseDeviceData() override;

    // Storage of the texture's own for a w x h image of depth 8 (with a
    // zeroed 256-word palette) or 32; false for other depths or sides
    // outside 1..4096.
    bool Allocate(uint32_t w, uint32_t h, uint8_t bitDepth);
    // Pixel (x, y) of a depth-32 texture, row 0 at the top.
    uint32_t GetPixel32(uint32_t x, uint32_t y) const;

    // Decodes a TGA image into the texture (replacing its data). 0, or 1
    // with the reason in error and the texture left empty.
    int32_t ReadTga(const uint8_t* data, size_t size, std::string& error);

    uint32_t GetDeviceHandle() const { return mDeviceHandle; }
    uint32_t GetDeviceBytes() const { return mDeviceBytes; }
    CRenderer* GetDeviceOwner() const { return mpDeviceOwner; }
    // Set by the renderer that made the copy; all zero when it is dropped.
    void SetDeviceData(uint32_t handle, uint32_t bytes, CRenderer* owner) {
        mDeviceHandle = handle;
        mDeviceBytes = bytes;
        mpDeviceOwner = owner;
    }

private:
    std::vector<uint8_t> mPixelStore;
    std::vector<uint32_t> mPaletteStore;
    uint32_t mDeviceHandle = 0;
    uint32_t mDeviceBytes = 0;
    CRenderer* mpDeviceOwner = nullptr;
};

class CTexTextureGenerator : public CStdResGenerator<CTexture> {
public:
    static constexpr uint32_t kClassID = 15010;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override {
        return classID == kClassID || CResourceGenerator::IsKindOf(classID);
    }
    const char* GetTypeName() const override { return "Tex Texture"; }
    uint16_t GetResTypeID() const override { return CTexture::kResType; }
    const char* GetExtension() const override { return "tex"; }

    // A refused image logs "<file>: <reason>" at level 6 and answers 1.
    int32_t ReadResource(CResourceManager* manager, CResource* resource, CStorage& item, CPackage* package,
                         uint8_t flag) override;
};

// The whole item in memory; false when it cannot be read.
bool ReadWholeItem(CStorage& item, std::vector<uint8_t>& bytes);
