#include "storage/Package.h"

#include "core/Utilities.h"

std::string NormalizePackageItemName(const std::string& name)
{
    std::string key = name;
    NormalizeKey(key, 0);
    ConvertPathSeparators(key, '\\');
    return key;
}
