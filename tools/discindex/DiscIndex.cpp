#include "discindex/DiscIndex.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "common/AtomicFileWriter.h"
#include "common/ToolArguments.h"
#include "common/ToolInput.h"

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

std::vector<DiscIndexRecord> CollectDiscFiles(const std::filesystem::path& discRoot,
                                              std::vector<std::filesystem::path>* skipped)
{
    const std::filesystem::path top = discRoot / kTopDirectory;
    std::vector<DiscIndexRecord> records;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(top, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        if (IsAtomicWriterTemporaryName(it->path().filename().string())) {
            if (skipped) skipped->push_back(it->path());
            continue;
        }
        // Named by its place in the tree, not by where a link leads.
        const std::string source = it->path().lexically_relative(top).generic_string();
        const std::string relative = Upper(source);
        if (relative == kIndexName) continue;
        std::string discName = std::string(kTopDirectory) + "/" + relative;
        std::replace(discName.begin(), discName.end(), '/', '\\');
        records.push_back(DiscIndexRecord{relative, discName, source});
    }
    std::sort(records.begin(), records.end(), [](const DiscIndexRecord& a, const DiscIndexRecord& b) {
        return a.logicalName != b.logicalName ? a.logicalName < b.logicalName : a.sourceName < b.sourceName;
    });
    return records;
}

bool CheckDiscIndexNames(const std::filesystem::path& discRoot, const std::vector<DiscIndexRecord>& records,
                         std::string* error)
{
    // The program's reader splits a record at ':' and upper-cases both
    // names: such names would come back as other files.
    const std::filesystem::path top = discRoot / kTopDirectory;
    for (size_t i = 0; i < records.size(); ++i) {
        const std::string& name = records[i].sourceName;
        if (name.find_first_of(":\r\n") != std::string::npos) {
            if (error) *error = (top / name).string() + ": a name holding ':' or a line break cannot be indexed";
            return false;
        }
        if (ResolvesOutside(top, top / name)) {
            if (error) *error = (top / name).string() + " is a link that leads outside " + top.string();
            return false;
        }
        if (i > 0 && records[i].logicalName == records[i - 1].logicalName) {
            if (error)
                *error = (top / name).string() + " and " + (top / records[i - 1].sourceName).string() +
                         " differ only in case; the index cannot tell them apart";
            return false;
        }
    }
    return true;
}

bool WriteDiscIndex(const std::filesystem::path& discRoot, std::string* error, size_t* count,
                    std::vector<std::filesystem::path>* skipped, int* exitCode)
{
    const auto failed = [&](int code) {
        if (exitCode) *exitCode = code;
        return false;
    };
    const std::filesystem::path top = discRoot / kTopDirectory;
    std::error_code ec;
    if (!std::filesystem::is_directory(top, ec)) {
        if (error) *error = "no directory " + top.string();
        return failed(kToolNoInput);
    }
    const std::vector<DiscIndexRecord> records = CollectDiscFiles(discRoot, skipped);
    if (!CheckDiscIndexNames(discRoot, records, error)) return failed(kToolDataError);
    // Written whole beside and renamed over, so a reader never sees half an
    // index, and a failed write leaves the old one.
    if (!WriteFileAtomically(top / kIndexName, FormatDiscIndex(records), error)) return failed(kToolCannotCreate);
    if (count) *count = records.size();
    return true;
}
