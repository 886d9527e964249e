#include "packtool/PackTool.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>

#include "storage/BinPackage.h"
#include "storage/MemoryStore.h"

namespace {

bool Fail(std::string* error, const std::string& reason)
{
    if (error) *error = reason;
    return false;
}

bool ReadWholeFile(const std::filesystem::path& file, std::vector<uint8_t>& bytes, std::string* error)
{
    std::ifstream stream(file, std::ios::binary);
    if (!stream) return Fail(error, "cannot open " + file.string());
    bytes.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    if (stream.bad()) return Fail(error, "cannot read " + file.string());
    if (bytes.size() > 0xFFFFFFFFull) return Fail(error, "file too large: " + file.string());
    return true;
}

// A pack read from a file into memory and opened with the program's reader.
struct OpenedPack {
    std::vector<uint8_t> bytes;
    std::unique_ptr<CMemoryStore> store;
    std::unique_ptr<CBinPackage> package;

    bool Open(const std::filesystem::path& file, std::string* error)
    {
        if (!ReadWholeFile(file, bytes, error)) return false;
        if (bytes.empty()) return Fail(error, "empty file: " + file.string());
        store = std::make_unique<CMemoryStore>(bytes.data(), static_cast<uint32_t>(bytes.size()), true);
        package = std::make_unique<CBinPackage>(store.get(), false);
        const int32_t result = package->Open();
        if (result != 0) return Fail(error, "not a readable pack file (error " + std::to_string(result) + "): " + file.string());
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
        PackWriterItem item;
        std::string name = fs::relative(it->path(), directory, ec).generic_string();
        std::replace(name.begin(), name.end(), '/', '\\');
        item.name = name;
        if (!ReadWholeFile(it->path(), item.data, error)) return false;
        items.push_back(std::move(item));
    }
    if (ec) return Fail(error, "cannot walk " + directory.string() + ": " + ec.message());
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return true;
}

bool ListPack(const std::filesystem::path& file, std::vector<PackListing>& items, uint8_t* version, std::string* error)
{
    OpenedPack pack;
    if (!pack.Open(file, error)) return false;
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
                     std::string* error)
{
    OpenedPack pack;
    if (!pack.Open(file, error)) return false;
    CPackageItemInfo info;
    if (pack.package->GetItemInfo(item, info) != 0) return Fail(error, "no item " + item);
    // The reader has checked that every item lies inside the file.
    bytes.assign(pack.bytes.begin() + info.offset, pack.bytes.begin() + info.offset + info.length);
    return true;
}
