// Screen shots: the front buffer written as a 32-bit TGA under the host
// root, through a temporary file renamed over the target.
#include <cstring>
#include <filesystem>
#include <string>

#include "engine3d/TgaWriter.h"
#include "gl/GL.h"
#include "platform/host/HostFileIo.h"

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
        return TgaWriter::WriteFile32(target.string(), uint32_t(width), uint32_t(height), pixels, nullptr);
    } catch (const std::exception&) {
        return false;
    }
}
