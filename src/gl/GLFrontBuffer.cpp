// Screen shots: the front buffer written as an image file under the host
// root.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "gl/GL.h"
#include "platform/host/HostFileIo.h"

namespace {
// An uncompressed 32-bit TGA, rows from the top, written beside the target
// and renamed over it so that no reader sees half a picture.
bool WriteTga32(const std::filesystem::path& target, const uint32_t* pixels, uint32_t width, uint32_t height)
{
    std::vector<uint8_t> bytes(18 + size_t(width) * height * 4);
    bytes[2] = 2;   // uncompressed true colour
    bytes[12] = uint8_t(width), bytes[13] = uint8_t(width >> 8);
    bytes[14] = uint8_t(height), bytes[15] = uint8_t(height >> 8);
    bytes[16] = 32;
    bytes[17] = 0x28;   // 8 alpha bits, first row at the top
    uint8_t* out = bytes.data() + 18;
    for (size_t i = 0; i < size_t(width) * height; ++i, out += 4) {
        const uint32_t p = pixels[i];   // 0xAABBGGRR to blue, green, red, alpha
        out[0] = uint8_t(p >> 16), out[1] = uint8_t(p >> 8), out[2] = uint8_t(p), out[3] = uint8_t(p >> 24);
    }
    std::filesystem::path temporary = target;
    temporary += ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!file) {
            std::error_code ec;
            std::filesystem::remove(temporary, ec);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, target, ec);
    if (ec) std::filesystem::remove(temporary, ec);
    return !ec;
}
}  // namespace

bool zglWriteFrontBuffer(const char* hostName)
{
    if (!hostName) return false;
    std::string name = hostName;
    for (const char* prefix : {"host0:", "host:"})
        if (name.compare(0, std::strlen(prefix), prefix) == 0) name.erase(0, std::strlen(prefix));
    std::filesystem::path target;
    if (name.empty() || !HostResolvePath(name, target)) return false;
    GLsizei width = 0, height = 0;
    const uint32_t* pixels = zglGetFrontBuffer(&width, &height);
    try {
        return WriteTga32(target, pixels, uint32_t(width), uint32_t(height));
    } catch (const std::exception&) {
        return false;
    }
}
