#include "input/ControllerMap.h"

#include "storage/Storage.h"

int32_t CControllerMapGenerator::ReadResource(CResourceManager*, CResource*, CStorage&, CPackage*, uint8_t)
{
    return kStorageNotSupported;
}
