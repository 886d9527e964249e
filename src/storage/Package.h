#pragma once
// CPackage is the interface of every package: one file that holds many
// named items, each handed out as a storage that reads from 0. Callers
// construct a package, Open it, open and close any number of items (several
// at once), Close it and delete it. Item names are compared trimmed,
// lower-cased and with '/' turned into '\' (NormalizePackageItemName).
#include <cstdint>
#include <string>
#include <vector>

#include "storage/Storage.h"

// What GetItemInfo tells about one item.
struct CPackageItemInfo {
    uint32_t offset = 0;  // start of the item's data in the package file
    uint32_t length = 0;  // bytes
    uint32_t block = 0;   // first block of the item (block-aligned packs only, else 0)
    uint32_t tag = 0;     // carried unchanged from the item's index record
};

// What GetInfo tells about a package.
struct CPackageInfo {
    uint32_t kind = 0;       // 3 for a binary pack file
    uint8_t version = 0;     // format version
    uint8_t flags = 0;       // format flags
    uint32_t itemCount = 0;
    uint32_t info = 0;       // carried from the file's header
    float spaceUse = 0.0f;   // share of the file that holds live data
};

// The package kind of a binary pack file.
constexpr uint32_t kPackageKindBinary = 3;

// The form in which every package compares item names: trimmed,
// lower-cased, '/' turned into '\'.
std::string NormalizePackageItemName(const std::string& name);

class CPackage {
public:
    CPackage() = default;
    CPackage(const CPackage&) = delete;
    CPackage& operator=(const CPackage&) = delete;
    // Closes the package.
    virtual ~CPackage() = default;

    // The package file itself.
    virtual int32_t Create() = 0;
    virtual int32_t Delete() = 0;
    // Opens the package and reads its index.
    virtual int32_t Open() = 0;
    // Writes pending index changes and closes.
    virtual int32_t Close() = 0;

    // Adding items: source names the data to add (a file).
    virtual int32_t AddItem(const std::string& name, const std::string& source) = 0;
    virtual int32_t AddItemFromBuffer(const std::string& name, const void* data, uint32_t length) = 0;
    // The whole contents of source become the item.
    virtual int32_t AddItemFromStorage(const std::string& name, CStorage& source) = 0;

    // The item as an open storage, given back through CloseItem.
    virtual int32_t OpenItem(const std::string& name, CStorage*& item) = 0;
    virtual int32_t CloseItem(CStorage*& item) = 0;
    virtual int32_t RemoveItem(const std::string& name) = 0;
    virtual int32_t RenameItem(const std::string& oldName, const std::string& newName) = 0;
    // Writes pending index changes.
    virtual int32_t Flush() = 0;
    virtual int32_t Reserved1() = 0;
    // Item names by ascending data offset, one name for each distinct offset.
    virtual int32_t GetItemNames(std::vector<std::string>& names) = 0;
    virtual int32_t GetInfo(CPackageInfo& info) = 0;
    virtual int32_t Reserved2() = 0;
    // Every item name by ascending data offset; equal offsets in index order.
    virtual int32_t GetItemOrder(std::vector<std::string>& names) = 0;
    // Where the index puts an item, also one too short to open; 0 when the
    // package lists it.
    virtual int32_t GetItemInfo(const std::string& name, CPackageItemInfo& info) = 0;

    // The work behind the three AddItem forms, after their checks (a
    // package proxy forwards these too).
    virtual int32_t DoAddItem(const std::string& name, const std::string& source) = 0;
    virtual int32_t DoAddItemFromBuffer(const std::string& name, const void* data, uint32_t length) = 0;
    virtual int32_t DoAddItemFromStorage(const std::string& name, CStorage& source) = 0;
};
