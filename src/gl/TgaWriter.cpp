#include "gl/TgaWriter.h"

#include "storage/Storage.h"

namespace TgaWriter {
namespace {

std::vector<uint8_t> Header(uint32_t width, uint32_t height, bool mapped) {
    std::vector<uint8_t> h(18, 0);
    h[1] = mapped ? 1 : 0;
    h[2] = mapped ? 1 : 2;
    if (mapped) {
        h[5] = 0; // 256 entries
        h[6] = 1;
        h[7] = 32;
    }
    h[12] = static_cast<uint8_t>(width);
    h[13] = static_cast<uint8_t>(width >> 8);
    h[14] = static_cast<uint8_t>(height);
    h[15] = static_cast<uint8_t>(height >> 8);
    h[16] = mapped ? 8 : 32;
    h[17] = mapped ? 0x20 : 0x28; // top-left origin; 8 alpha bits
    return h;
}

void PutColour(std::vector<uint8_t>& out, uint32_t c) {
    out.push_back(static_cast<uint8_t>(c >> 16)); // B
    out.push_back(static_cast<uint8_t>(c >> 8));  // G
    out.push_back(static_cast<uint8_t>(c));       // R
    out.push_back(static_cast<uint8_t>(c >> 24)); // A
}

bool Fits(uint32_t width, uint32_t height) { return width && height && width <= 0xFFFF && height <= 0xFFFF; }

} // namespace

std::vector<uint8_t> Encode32(uint32_t width, uint32_t height, const uint32_t* pixels) {
    if (!Fits(width, height) || !pixels) return {};
    std::vector<uint8_t> out = Header(width, height, false);
    out.reserve(out.size() + size_t(width) * height * 4);
    for (size_t i = 0; i < size_t(width) * height; ++i) PutColour(out, pixels[i]);
    return out;
}

std::vector<uint8_t> Encode8(uint32_t width, uint32_t height, const uint8_t* indices, const uint32_t* palette256) {
    if (!Fits(width, height) || !indices || !palette256) return {};
    std::vector<uint8_t> out = Header(width, height, true);
    for (int i = 0; i < 256; ++i) PutColour(out, palette256[i]);
    out.insert(out.end(), indices, indices + size_t(width) * height);
    return out;
}

int32_t Write32(CStorage& out, uint32_t width, uint32_t height, const uint32_t* pixels) {
    const std::vector<uint8_t> bytes = Encode32(width, height, pixels);
    if (bytes.empty() || bytes.size() > 0xFFFFFFFFu) return 1;
    return out.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

} // namespace TgaWriter
