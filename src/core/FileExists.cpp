#include "core/FileExists.h"

#include "core/StorageMedium.h"
#include "platform/host/HostFileIo.h"
#include "storage/CDIndex.h"
#include "storage/IlinkClient.h"

bool FileExists(const std::string& name)
{
    switch (GetStorageMedium()) {
    case kMediumCD:
    case kMediumDVD: {
        LoadCDIndex();
        uint32_t startSector = 0;
        uint32_t length = 0;
        return IsCDIndexLoaded() && FindCDFile(name, startSector, length) == 0;
    }
    case kMediumHost: {
        const std::string path = "host:" + name;
        const int handle = sceOpen(path.c_str(), SCE_RDONLY);
        if (handle >= 0) sceClose(handle);
        return handle >= 0;
    }
    case kMediumIEEE1394: {
        const int32_t handle = ilink_fopen(name.c_str(), "r");
        ilink_fclose(handle);
        return handle > 0;
    }
    default:
        return false;
    }
}
