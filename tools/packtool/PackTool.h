#pragma once
// The pack tool's three jobs: build a pack file from a directory tree,
// list a pack's items, and extract one item. Listing and extraction read
// the pack with the program's own reader, so what the tool shows is what
// the game sees.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "packtool/PackWriter.h"

// Every regular file under directory as an item named by its path below it
// ('\' between parts), in name order.
bool CollectPackItems(const std::filesystem::path& directory, std::vector<PackWriterItem>& items,
                      std::string* error = nullptr);

struct PackListing {
    std::string name;
    uint32_t offset = 0;
    uint32_t length = 0;
    uint32_t block = 0;
    uint32_t tag = 0;
};

// Items by ascending offset, with the pack's version and item count.
bool ListPack(const std::filesystem::path& file, std::vector<PackListing>& items, uint8_t* version = nullptr,
              std::string* error = nullptr);

// The bytes of one item, found as the game finds it (case and separators
// do not matter).
bool ExtractPackItem(const std::filesystem::path& file, const std::string& item, std::vector<uint8_t>& bytes,
                     std::string* error = nullptr);
