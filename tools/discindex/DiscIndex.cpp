#include "discindex/DiscIndex.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <system_error>

namespace {
constexpr const char* kTopDirectory = "ZOVRNM";
constexpr const char* kIndexName = "ZUDADUVE.CD";

std::string Upper(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}
}  // namespace

std::string FormatDiscIndex(const std::vector<DiscIndexRecord>& records)
{
    std::string text = "Voskar disc index\n";
    text += "Version 1.0\n";
    text += "Records " + std::to_string(records.size()) + "\n";
    for (const DiscIndexRecord& record : records) {
        text += record.logicalName;
        if (!record.discName.empty()) text += ":" + record.discName;
        text += "\n";
    }
    return text;
}

std::vector<DiscIndexRecord> CollectDiscFiles(const std::filesystem::path& discRoot)
{
    const std::filesystem::path top = discRoot / kTopDirectory;
    std::vector<DiscIndexRecord> records;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(top, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        const std::string relative = Upper(std::filesystem::relative(it->path(), top, typeError).generic_string());
        if (relative == kIndexName) continue;
        std::string discName = std::string(kTopDirectory) + "/" + relative;
        std::replace(discName.begin(), discName.end(), '/', '\\');
        records.push_back(DiscIndexRecord{relative, discName});
    }
    std::sort(records.begin(), records.end(),
              [](const DiscIndexRecord& a, const DiscIndexRecord& b) { return a.logicalName < b.logicalName; });
    return records;
}

bool WriteDiscIndex(const std::filesystem::path& discRoot, std::string* error)
{
    const std::filesystem::path top = discRoot / kTopDirectory;
    std::error_code ec;
    if (!std::filesystem::is_directory(top, ec)) {
        if (error) *error = "no directory " + top.string();
        return false;
    }
    const std::string text = FormatDiscIndex(CollectDiscFiles(discRoot));
    // Written beside and renamed over, so a reader never sees half an index.
    const std::filesystem::path target = top / kIndexName;
    const std::filesystem::path temporary = top / (std::string(kIndexName) + ".tmp");
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        if (!out) {
            if (error) *error = "cannot write " + temporary.string();
            return false;
        }
    }
    std::filesystem::rename(temporary, target, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        if (error) *error = "cannot replace " + target.string();
        return false;
    }
    return true;
}
