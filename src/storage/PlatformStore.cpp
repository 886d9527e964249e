#include "storage/PlatformStore.h"

#include <new>

#include "core/StorageMedium.h"
#include "storage/PS2CDStore.h"
#include "storage/PS2DiskStore.h"
#include "storage/PS2ILinkStore.h"

CStorage* CreatePlatformStore(const std::string& name, uint32_t openMode)
{
    // The one place that maps a medium to its store class.
    switch (GetStorageMedium()) {
    case kMediumCD:
    case kMediumDVD:
        return new (std::nothrow) CPS2CDStore(name, openMode);
    case kMediumHost:
        return new (std::nothrow) CPS2DiskStore(name, openMode);
    case kMediumIEEE1394:
        return new (std::nothrow) CPS2ILinkStore(name, openMode);
    default:
        return nullptr;
    }
}
