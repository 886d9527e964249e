#include "iopimage/IopImage.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "common/AtomicFileWriter.h"

#include "core/PlatformStartup.h"
#include "platform/iop/IopModules.h"

namespace {

bool WriteBytes(const std::filesystem::path& file, const void* data, size_t size, std::string& error)
{
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) {
        error = "cannot create " + file.parent_path().string() + ": " + ec.message();
        return false;
    }
    return WriteFileAtomically(file, data, size, &error);
}

}  // namespace

std::filesystem::path IopModuleDiscFile(const std::filesystem::path& discRoot, const std::string& moduleName)
{
    std::string relative = moduleName;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    return discRoot / "ZOVRNM" / relative;
}

bool WriteIopDiscFiles(const std::filesystem::path& discRoot, std::string& error)
{
    for (const char* module : kBootModules) {
        const std::vector<uint8_t> image = iop::MakeIopModuleImage(module);
        if (!WriteBytes(IopModuleDiscFile(discRoot, module), image.data(), image.size(), error)) return false;
    }
    const std::string& image = iop::IopReplacementImage();
    return WriteBytes(IopModuleDiscFile(discRoot, "SYS\\IOPRP.IMG"), image.data(), image.size(), error);
}
