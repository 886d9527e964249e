#include "gl/TgaWriter.h"

#include <algorithm>

#include "storage/Storage.h"

namespace TgaWriter {
namespace {

constexpr size_t kHeaderSize = 18;

void WriteHeader(uint8_t (&h)[kHeaderSize], uint32_t width, uint32_t height, bool mapped) {
    std::fill(h, h + kHeaderSize, uint8_t(0));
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
}

std::vector<uint8_t> Header(uint32_t width, uint32_t height, bool mapped) {
    uint8_t h[kHeaderSize];
    WriteHeader(h, width, height, mapped);
    return std::vector<uint8_t>(h, h + kHeaderSize);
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
    std::vector<uint8_t> out(Encoded32Size(width, height));
    Encode32Piece(width, height, pixels, 0, out.data(), out.size());
    return out;
}

size_t Encoded32Size(uint32_t width, uint32_t height) {
    return Fits(width, height) ? kHeaderSize + size_t(width) * height * 4 : 0;
}

void Encode32Piece(uint32_t width, uint32_t height, const uint32_t* pixels, size_t offset, uint8_t* out,
                   size_t count) {
    const size_t end = std::min(offset + count, Encoded32Size(width, height));
    if (offset < kHeaderSize && offset < end) {
        uint8_t header[kHeaderSize];
        WriteHeader(header, width, height, false);
        const size_t n = std::min(kHeaderSize, end) - offset;
        std::copy(header + offset, header + offset + n, out);
        out += n;
        offset += n;
    }
    // Each pixel as blue, green, red and alpha.
    for (; offset < end; ++offset) {
        const size_t byte = offset - kHeaderSize;
        const uint32_t c = pixels[byte / 4];
        static constexpr int kShifts[4] = {16, 8, 0, 24};
        *out++ = static_cast<uint8_t>(c >> kShifts[byte % 4]);
    }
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
