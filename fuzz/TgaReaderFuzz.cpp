// Textures come from outside: any bytes must decode into a whole image or be
// refused with a reason, never writing outside the image. A decoded image is
// written back and read again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine3d/Texture.h"
#include "gl/TgaWriter.h"

namespace tgareaderfuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 22)) return 0;
    CTexture texture;
    std::string error;
    if (texture.ReadTga(data, size, error) != 0) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    const std::vector<uint8_t> again =
        texture.depth == 8 ? TgaWriter::Encode8(texture.width, texture.height,
                                                static_cast<const uint8_t*>(texture.pixels), texture.palette)
                           : TgaWriter::Encode32(texture.width, texture.height,
                                                 static_cast<const uint32_t*>(texture.pixels));
    CTexture copy;
    if (copy.ReadTga(again.data(), again.size(), error) != 0) __builtin_trap();
    if (copy.width != texture.width || copy.height != texture.height || copy.depth != texture.depth) __builtin_trap();
    return 0;
}

}  // namespace tgareaderfuzz
