// Screen shots: the front buffer written as a 32-bit TGA under the host
// root, through the host's whole-file writer (a temporary file of its own
// beside the target, renamed over it), so nothing outside the root is
// written whatever names or links lie in the way.
#include <cstring>
#include <string>
#include <vector>

#include "gl/TgaWriter.h"
#include "gl/GL.h"
#include "platform/host/HostFileIo.h"

bool zglWriteFrontBuffer(const char* hostName, std::string* error)
{
    std::string why;
    auto fail = [&](const std::string& text) {
        if (error) *error = text;
        return false;
    };
    if (!hostName) return fail("no file name");
    std::string name = hostName;
    for (const char* prefix : {"host0:", "host:"})
        if (name.compare(0, std::strlen(prefix), prefix) == 0) name.erase(0, std::strlen(prefix));
    if (name.empty()) return fail(std::string(hostName) + ": no file name");
    GLsizei width = 0, height = 0;
    const uint32_t* pixels = zglGetFrontBuffer(&width, &height);
    const std::vector<uint8_t> bytes = TgaWriter::Encode32(uint32_t(width), uint32_t(height), pixels);
    if (bytes.empty()) return fail(std::string(hostName) + ": no frame to write");
    if (!HostWriteWholeFile(name, bytes.data(), bytes.size(), why)) return fail(why);
    return true;
}
