// Screen shots: the front buffer written as a 32-bit TGA under the host
// root, through the host's whole-file writer (a temporary file of its own
// beside the target, renamed over it), so nothing outside the root is
// written whatever names or links lie in the way.
#include <cstring>
#include <string>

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
    // Encoded from the front buffer piece by piece as the file is written:
    // a shot in a frame takes nothing from the heap.
    struct SFrame {
        uint32_t width, height;
        const uint32_t* pixels;
    } frame{};
    GLsizei width = 0, height = 0;
    frame.pixels = zglGetFrontBuffer(&width, &height);
    frame.width = uint32_t(width);
    frame.height = uint32_t(height);
    const size_t size = frame.pixels ? TgaWriter::Encoded32Size(frame.width, frame.height) : 0;
    if (size == 0) return fail(std::string(hostName) + ": no frame to write");
    const auto fill = [](void* context, size_t offset, uint8_t* out, size_t count) {
        const SFrame& f = *static_cast<const SFrame*>(context);
        TgaWriter::Encode32Piece(f.width, f.height, f.pixels, offset, out, count);
    };
    if (!HostWriteWholeFile(name, size, fill, &frame, why)) return fail(why);
    return true;
}
