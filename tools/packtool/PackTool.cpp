#include "packtool/PackTool.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>

#include "common/ToolArguments.h"
#include "common/ToolInput.h"
#include "storage/BinPackage.h"
#include "storage/PackFile.h"
#include "storage/MemoryStore.h"

namespace {

bool Fail(std::string* error, const std::string& reason)
{
    if (error) *error = reason;
    return false;
}

bool Fail(std::string* error, int* exitCode, int code, const std::string& reason)
{
    if (exitCode) *exitCode = code;
    return Fail(error, reason);
}

// A file that is missing or cannot be read is a missing input; one too large
// for a pack is data of the wrong kind.
bool ReadWholeFile(const std::filesystem::path& file, std::vector<uint8_t>& bytes, std::string* error,
                   int* exitCode = nullptr)
{
    if (exitCode) *exitCode = kToolNoInput;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        if (std::filesystem::is_directory(file, ec)) return Fail(error, file.string() + " is a directory, not a file");
        if (!std::filesystem::exists(file, ec)) return Fail(error, "no file " + file.string());
        return Fail(error, file.string() + " is not a regular file");
    }
    std::ifstream stream(file, std::ios::binary);
    if (!stream) return Fail(error, "cannot open " + file.string());
    bytes.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    if (stream.bad()) return Fail(error, "cannot read " + file.string());
    if (bytes.size() > 0xFFFFFFFFull)
        return Fail(error, exitCode, kToolDataError, "file too large: " + file.string());
    return true;
}

// Which of the reader's checks a pack fails, for the message: the header
// checks in the reader's order, then the index as a whole.
std::string DescribePackFailure(const std::vector<uint8_t>& bytes, int32_t result)
{
    const uint8_t magicEnd = kPackMagicEnd;
    if (bytes.size() < kPackMagicSize || std::memcmp(bytes.data(), kPackMagic, sizeof kPackMagic) != 0 ||
        bytes[kPackMagicSize - 1] != magicEnd)
        return "no pack magic at its start";
    if (bytes.size() < kPackMagicSize + 2) return "the header is cut short";
    const uint8_t version = bytes[kPackMagicSize + 1];
    const uint32_t headerSize = PackHeaderSize(version);
    if (headerSize == 0) return "unknown version " + std::to_string(version);
    if (bytes.size() < kPackMagicSize + headerSize)
        return "the header of version " + std::to_string(version) + " is cut short";
    const CPackHeader header = DecodePackHeader(bytes.data() + kPackMagicSize, version);
    if (version != 3 && version != 4 && header.blockAligned && header.blockSize == 0)
        return "block-aligned with a block size of 0";
    if (header.state == kPackStateChanging)
        return "a change was interrupted and its recovery failed (error " + std::to_string(result) + ")";
    const uint64_t headerEnd = kPackMagicSize + headerSize;
    if (header.indexOffset != 0 && (header.indexOffset < headerEnd || header.indexOffset > bytes.size()))
        return "the index offset " + std::to_string(header.indexOffset) + " lies outside the file's " +
               std::to_string(bytes.size()) + " bytes";
    return "the index (" + std::to_string(header.itemCount) + " items at offset " +
           std::to_string(header.indexOffset) + ") is damaged or names data outside the file";
}

// A pack read from a file into memory and opened with the program's reader.
struct OpenedPack {
    std::vector<uint8_t> bytes;
    std::unique_ptr<CMemoryStore> store;
    std::unique_ptr<CBinPackage> package;

    bool Open(const std::filesystem::path& file, std::string* error, int* exitCode)
    {
        if (!ReadWholeFile(file, bytes, error, exitCode)) return false;
        if (exitCode) *exitCode = kToolDataError;
        if (bytes.empty()) return Fail(error, "empty file: " + file.string());
        store = std::make_unique<CMemoryStore>(bytes.data(), static_cast<uint32_t>(bytes.size()), true);
        package = std::make_unique<CBinPackage>(store.get(), false);
        const int32_t result = package->Open();
        if (result != 0) return Fail(error, file.string() + ": not a readable pack: " + DescribePackFailure(bytes, result));
        return true;
    }
};

}  // namespace

bool CollectPackItems(const std::filesystem::path& directory, std::vector<PackWriterItem>& items, std::string* error)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(directory, ec)) return Fail(error, "not a directory: " + directory.string());
    items.clear();
    for (fs::recursive_directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        // Named by its place in the tree, not by where a link leads.
        if (ResolvesOutside(directory, it->path()))
            return Fail(error, it->path().string() + " is a link that leads outside " + directory.string());
        PackWriterItem item;
        std::string name = it->path().lexically_relative(directory).generic_string();
        std::replace(name.begin(), name.end(), '/', '\\');
        item.name = name;
        if (!ReadWholeFile(it->path(), item.data, error)) return false;
        items.push_back(std::move(item));
    }
    if (ec) return Fail(error, "cannot walk " + directory.string() + ": " + ec.message());
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return true;
}

bool ListPack(const std::filesystem::path& file, std::vector<PackListing>& items, uint8_t* version, std::string* error,
              int* exitCode)
{
    OpenedPack pack;
    if (!pack.Open(file, error, exitCode)) return false;
    std::vector<std::string> names;
    pack.package->GetItemOrder(names);
    items.clear();
    for (const std::string& name : names) {
        CPackageItemInfo info;
        pack.package->GetItemInfo(name, info);
        items.push_back({name, info.offset, info.length, info.block, info.tag});
    }
    if (version) *version = pack.package->GetHeader().version;
    return true;
}

bool ExtractPackItem(const std::filesystem::path& file, const std::string& item, std::vector<uint8_t>& bytes,
                     std::string* error, int* exitCode)
{
    OpenedPack pack;
    if (!pack.Open(file, error, exitCode)) return false;
    CPackageItemInfo info;
    if (pack.package->GetItemInfo(item, info) != 0)
        return Fail(error, exitCode, kToolNoInput, "no item " + item + " in " + file.string());
    // The reader has checked that every item lies inside the file.
    bytes.assign(pack.bytes.begin() + info.offset, pack.bytes.begin() + info.offset + info.length);
    return true;
}
