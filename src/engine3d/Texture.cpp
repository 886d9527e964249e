#include "engine3d/Texture.h"

#include <cstring>

#include "core/Factory.h"
#include "core/Log.h"
#include "engine3d/Renderer.h"
#include "storage/Storage.h"

namespace {
constexpr size_t kHeaderSize = 18;

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// One stored colour (B, G, R[, A] bytes, or one grey byte) as 0xAABBGGRR.
uint32_t Colour(const uint8_t* p, uint32_t bytes) {
    switch (bytes) {
    case 1: return p[0] | (p[0] << 8) | (p[0] << 16) | 0xFF000000u;
    case 3: return p[2] | (p[1] << 8) | (p[0] << 16) | 0xFF000000u;
    default: return p[2] | (p[1] << 8) | (p[0] << 16) | (uint32_t(p[3]) << 24);
    }
}

// The pixel values of the image in file order: raw, or unpacked from
// run-length packets that may never reach past the image's last pixel.
bool ReadPixelValues(const uint8_t*& p, const uint8_t* end, bool rle, uint32_t count, uint32_t bytes,
                     std::vector<uint8_t>& out, std::string& error) {
    if (!rle) {
        if (size_t(end - p) < size_t(count) * bytes) {
            error = "image data truncated";
            return false;
        }
        out.resize(size_t(count) * bytes);
        std::memcpy(out.data(), p, out.size());
        p += out.size();
        return true;
    }
    out.resize(size_t(count) * bytes);
    uint32_t done = 0;
    while (done < count) {
        if (p >= end) {
            error = "run-length data truncated";
            return false;
        }
        const uint8_t head = *p++;
        const uint32_t n = (head & 0x7Fu) + 1;
        if (n > count - done) {
            error = "run-length packet runs past the image";
            return false;
        }
        const size_t need = (head & 0x80u) ? bytes : size_t(n) * bytes;
        if (size_t(end - p) < need) {
            error = "run-length packet truncated";
            return false;
        }
        uint8_t* dst = out.data() + size_t(done) * bytes;
        if (head & 0x80u) {
            for (uint32_t i = 0; i < n; ++i) std::memcpy(dst + size_t(i) * bytes, p, bytes);
        } else {
            std::memcpy(dst, p, need);
        }
        p += need;
        done += n;
    }
    return true;
}
} // namespace

void ZOVBitmap::SetBuffers(ZOVBitmap& bitmap, void* pixels, uint32_t* palette) {
    bitmap.pixels = pixels;
    bitmap.palette = palette;
}

void ZOVBitmap::SetStandardChannels() {
    for (int i = 0; i < 4; ++i) {
        channelBits[i] = depth == 32 ? 8 : 0;
        channelShifts[i] = depth == 32 ? static_cast<uint8_t>(8 * i) : 0;
    }
}

CTexture::~CTexture() { ReleaseDeviceData(); }

void CTexture::ReleaseDeviceData() {
    // The owner clears the fields through SetDeviceData.
    if (CRenderer* owner = mpDeviceOwner) owner->ReleaseDeviceTexture(this);
    SetDeviceData(0, 0, nullptr);
}

void CTexture::Unload() {
    mPixelStore.clear();
    mPixelStore.shrink_to_fit();
    mPaletteStore.clear();
    mPaletteStore.shrink_to_fit();
    width = height = 0;
    depth = 0;
    SetStandardChannels();
    ZOVBitmap::SetBuffers(*this, nullptr, nullptr);
    ReleaseDeviceData();
}

bool CTexture::Allocate(uint32_t w, uint32_t h, uint8_t bitDepth) {
    if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide || (bitDepth != 8 && bitDepth != 32)) return false;
    Unload();
    width = w;
    height = h;
    depth = bitDepth;
    SetStandardChannels();
    mPixelStore.assign(size_t(w) * h * (bitDepth / 8), 0);
    if (bitDepth == 8) mPaletteStore.assign(256, 0);
    ZOVBitmap::SetBuffers(*this, mPixelStore.data(), bitDepth == 8 ? mPaletteStore.data() : nullptr);
    SetSize(static_cast<uint32_t>(sizeof(CTexture) + mPixelStore.size() + mPaletteStore.size() * 4));
    return true;
}

uint32_t CTexture::GetPixel32(uint32_t x, uint32_t y) const {
    if (depth != 32 || !pixels || x >= width || y >= height) return 0;
    return static_cast<const uint32_t*>(pixels)[size_t(y) * width + x];
}

int32_t CTexture::ReadTga(const uint8_t* data, size_t size, std::string& error) {
    Unload();
    if (!data || size < kHeaderSize) {
        error = "not a TGA image (header truncated)";
        return 1;
    }
    const uint8_t idLength = data[0];
    const uint8_t mapType = data[1];
    const uint8_t type = data[2];
    const uint32_t mapFirst = Word(data + 3);
    const uint32_t mapLength = Word(data + 5);
    const uint32_t mapEntryBits = data[7];
    const uint32_t w = Word(data + 12);
    const uint32_t h = Word(data + 14);
    const uint32_t pixelBits = data[16];
    const uint8_t descriptor = data[17];

    const uint32_t kind = type & 7u;
    const bool rle = (type & 8u) != 0;
    if ((type & ~8u) < 1 || (type & ~8u) > 3) {
        error = "unsupported TGA image type " + std::to_string(type);
        return 1;
    }
    if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide) {
        error = "image size " + std::to_string(w) + "x" + std::to_string(h) + " outside 1..4096";
        return 1;
    }
    if (mapType > 1 || (kind == 1 && mapType != 1)) {
        error = "bad colour-map type";
        return 1;
    }
    if (mapType == 1 && mapEntryBits != 24 && mapEntryBits != 32) {
        error = "unsupported colour-map entry size " + std::to_string(mapEntryBits);
        return 1;
    }
    if (kind == 1 && (pixelBits != 8 || mapLength == 0 || mapFirst + mapLength > 256)) {
        error = "colour-mapped image needs 8-bit pixels and at most 256 map entries";
        return 1;
    }
    if ((kind == 2 && pixelBits != 24 && pixelBits != 32) || (kind == 3 && pixelBits != 8)) {
        error = "unsupported pixel depth " + std::to_string(pixelBits);
        return 1;
    }

    const uint8_t* p = data + kHeaderSize;
    const uint8_t* end = data + size;
    if (size_t(end - p) < idLength) {
        error = "image id truncated";
        return 1;
    }
    p += idLength;
    std::vector<uint32_t> map;
    if (mapType == 1) {
        const uint32_t entryBytes = mapEntryBits / 8;
        if (size_t(end - p) < size_t(mapLength) * entryBytes) {
            error = "colour map truncated";
            return 1;
        }
        map.resize(mapLength);
        for (uint32_t i = 0; i < mapLength; ++i) map[i] = Colour(p + size_t(i) * entryBytes, entryBytes);
        p += size_t(mapLength) * entryBytes;
    }
    const uint32_t bytes = pixelBits / 8;
    std::vector<uint8_t> values;
    if (!ReadPixelValues(p, end, rle, w * h, bytes, values, error)) return 1;

    const bool topFirst = (descriptor & 0x20u) != 0;
    const bool rightToLeft = (descriptor & 0x10u) != 0;
    if (!Allocate(w, h, kind == 1 ? 8 : 32)) {
        error = "out of memory";
        return 1;
    }
    if (kind == 1) {
        for (uint32_t i = 0; i < mapLength; ++i) mPaletteStore[mapFirst + i] = map[i];
    }
    for (uint32_t row = 0; row < h; ++row) {
        const uint32_t y = topFirst ? row : h - 1 - row;
        for (uint32_t col = 0; col < w; ++col) {
            const uint32_t x = rightToLeft ? w - 1 - col : col;
            const uint8_t* src = values.data() + (size_t(row) * w + col) * bytes;
            const size_t at = size_t(y) * w + x;
            if (kind == 1) {
                if (*src < mapFirst || *src >= mapFirst + mapLength) {
                    Unload();
                    error = "pixel index outside the colour map";
                    return 1;
                }
                mPixelStore[at] = *src;
            } else {
                static_cast<uint32_t*>(pixels)[at] = Colour(src, bytes);
            }
        }
    }
    return 0;
}

bool ReadWholeItem(CStorage& item, std::vector<uint8_t>& bytes) {
    const uint32_t size = item.GetSize();
    bytes.resize(size);
    if (item.SeekToStart() != 0) return false;
    uint32_t got = size;
    if (size && (item.Read(bytes.data(), got) != 0 || got != size)) return false;
    return true;
}

int32_t CTexTextureGenerator::ReadResource(CResourceManager*, CResource* resource, CStorage& item, CPackage*,
                                           uint8_t) {
    auto* texture = dynamic_cast<CTexture*>(resource);
    if (!texture) return kResourceFailed;
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadWholeItem(item, bytes)) error = "can't read the file";
    else if (texture->ReadTga(bytes.data(), bytes.size(), error) == 0) return 0;
    Log(kLogError, "%s: %s", texture->GetNameText().c_str(), error.c_str());
    texture->Unload();
    return kResourceFailed;
}
