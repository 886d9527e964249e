#include "storage/FileProblem.h"

#include <filesystem>
#include <system_error>

#include "core/ClassManager.h"
#include "core/StorageMedium.h"
#include "core/Utilities.h"
#include "platform/cdvd/CdFileSystem.h"
#include "platform/host/HostFileIo.h"
#include "platform/host/ShownText.h"
#include "storage/CDIndex.h"
#include "storage/Package.h"
#include "storage/ResourceManager.h"

namespace {

// The host file a name is looked for at and the setting that moves it;
// false on a medium with no such file.
bool HostFileOf(const std::string& name, std::filesystem::path& file, const char*& setting)
{
    switch (GetStorageMedium()) {
    case kMediumCD:
    case kMediumDVD: {
        std::string discName = CDIndexDiscName(name);
        if (discName.empty()) {
            discName = "ZOVRNM\\" + name;
            MakeUpper(discName);
        }
        file = CdHostPathOf("cdrom0:\\" + discName);
        setting = "ZOV_DISC_ROOT";
        return true;
    }
    case kMediumHost:
        if (!HostResolvePath(name, file)) file = GetHostRoot() / name;
        setting = "ZOV_HOST_ROOT";
        return true;
    default:
        return false;
    }
}

std::string Located(const std::filesystem::path& file, const char* setting, const std::string& whenPresent)
{
    std::error_code ec;
    std::string problem = whenPresent;
    if (!std::filesystem::exists(file, ec)) problem = "not found";
    else if (std::filesystem::is_directory(file, ec)) problem = "a directory, not a file";
    else if (std::filesystem::file_size(file, ec) == 0 && !ec) problem = "empty";
    return host::ShownText(file.string()) + " (" + setting + " sets the directory): " + problem;
}

}  // namespace

std::string DescribeFileProblem(const std::string& name, const std::string& whenPresent)
{
    switch (GetStorageMedium()) {
    case kMediumCD:
    case kMediumDVD: {
        LoadCDIndex();
        const std::string failure = CDIndexFailure();
        if (!failure.empty()) {
            std::string upper = name;
            MakeUpper(upper);
            return host::ShownText(CdHostPathOf("cdrom0:\\ZOVRNM\\" + upper).string()) +
                   ": cannot be looked up: the disc index " +
                   CdHostPathOf(std::string("cdrom0:") + kCDIndexPath).string() +
                   " (ZOV_DISC_ROOT sets the directory) is " + failure;
        }
        const std::string discName = CDIndexDiscName(name);
        if (discName.empty()) {
            std::string upper = name;
            MakeUpper(upper);
            return host::ShownText(CdHostPathOf("cdrom0:\\ZOVRNM\\" + upper).string()) +
                   " (ZOV_DISC_ROOT sets the directory): not found (the disc index " +
                   CdHostPathOf(std::string("cdrom0:") + kCDIndexPath).string() + " does not list it)";
        }
        return Located(CdHostPathOf("cdrom0:\\" + discName), "ZOV_DISC_ROOT", whenPresent);
    }
    case kMediumHost: {
        std::filesystem::path file;
        if (!HostResolvePath(name, file)) file = GetHostRoot() / name;
        return Located(file, "ZOV_HOST_ROOT", whenPresent);
    }
    default:
        return "\"" + host::ShownText(name) + "\": " + whenPresent;
    }
}

std::string DescribeFileLocation(const std::string& name)
{
    std::filesystem::path file;
    const char* setting = "";
    if (!HostFileOf(name, file, setting)) return "\"" + host::ShownText(name) + "\"";
    return host::ShownText(file.string()) + " (" + setting + " sets the directory)";
}

std::string DescribePackItem(const std::string& item, const CPackage* package)
{
    const std::string quoted = "\"" + host::ShownText(item) + "\"";
    const CResourceManager* resources = package ? FindNamedObject<CResourceManager>("ResMgr") : nullptr;
    if (!resources) return quoted;
    for (const CResPackageRecord* record : resources->GetPackageList())
        if (record && record->pPackage == package) return quoted + " in " + DescribeFileLocation(record->fileName);
    return quoted;
}

std::string DescribeResourceProblem(const std::string& name, uint16_t type)
{
    CResourceManager* resources = FindNamedObject<CResourceManager>("ResMgr");
    CPackageItemInfo item;
    CResPackageRecord* pack = nullptr;
    if (!resources || resources->FindItemInfo(NormalizedKey(name), type, item, pack) != 0 || !pack)
        return "no loaded pack holds it";
    return std::string(item.length == 0 ? "it is empty" : "it could not be read") + " (in " +
           DescribeFileLocation(pack->fileName) + ")";
}
