#pragma once
// The store factory: every part of the program that wants a file asks it
// for a storage by name and open mode. The store class follows the current
// storage medium. The caller opens, uses and deletes the store; a medium
// without a store (or memory running out) gives null.
#include <cstdint>
#include <string>

#include "storage/Storage.h"

CStorage* CreatePlatformStore(const std::string& name, uint32_t openMode);
