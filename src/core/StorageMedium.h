#pragma once
// One global byte says where files come from; every part that builds a path
// or chooses a store asks it. Beside it, the path splitters (separator 0
// means '/'; paths are limited to 511 characters).
#include <cstdint>
#include <string>
#include <string_view>

enum : uint8_t {
    kMediumHost = 2,       // "host:" + name (the default)
    kMediumCD = 3,         // the game disc in CD mode, through the disc index
    kMediumDVD = 4,        // the game disc in DVD mode
    kMediumIEEE1394 = 5,   // the development host's file server over IEEE 1394
};

uint8_t GetStorageMedium();
// Stores the medium, unless it is 1 (which is no medium).
void SetStorageMedium(uint8_t medium);

// The longest path the splitters take; longer ones give the empty string.
constexpr size_t kMaxPathLength = 511;

std::string GetPathDirectory(const std::string& path, char separator = 0);
std::string GetPathFileName(const std::string& path, char separator = 0);
std::string GetPathFileTitle(const std::string& path, char separator = 0);
// The same title written into the given text (its storage kept).
void GetPathFileTitleInto(std::string_view path, std::string& title, char separator = 0);
std::string GetPathExtension(const std::string& path, char separator = 0);
