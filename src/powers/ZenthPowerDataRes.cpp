#include "powers/ZenthPowerDataRes.h"

#include <algorithm>
#include <iterator>
#include <cmath>
#include <string_view>

#include "core/Log.h"
#include "core/Utilities.h"
#include "core/ValueList.h"
#include "platform/host/ShownText.h"
#include "storage/Storage.h"

namespace {

bool IsComment(const std::string& line) { return line.size() >= 2 && line[0] == '/' && line[1] == '/'; }

// The value as a number; false when it is not a finite one.
bool ReadFinite(const CValue& value, float& number)
{
    number = value.AsFloat();
    return std::isfinite(number);
}

// One normalised, non-empty line, an entry appended to `entries`; false
// when it is bad.
bool ReadLine(CZenthPowerDataRes& data, const std::string& line, CValueList& fields,
              std::vector<ZenthPowerDataEntry>& entries)
{
    fields.Split(line, ',', 1, 0);
    if (fields.GetCount() == 3) {
        float threshold = 0.0f;
        float meditation = 0.0f;
        if (!ReadFinite(fields.GetAt(0), threshold) || !ReadFinite(fields.GetAt(2), meditation)) return false;
        entries.push_back(ZenthPowerDataEntry{threshold, fields.GetAt(1).ToString(), meditation});
        return true;
    }
    if (fields.GetCount() == 2 && fields.GetAt(0).ToString() == "scale") {
        float scale = 0.0f;
        if (!ReadFinite(fields.GetAt(1), scale) || !(scale > 0.0f)) return false;
        data.SetScale(scale);
        return true;
    }
    return false;
}

}  // namespace

void CZenthPowerDataRes::Unload()
{
    mEntries.clear();
    mfScale = 1.0f;
}

int32_t CZenthPowerDataRes::Lookup(float level, std::string& name, float& meditationTime) const
{
    if (mEntries.empty()) return 1;
    size_t i = 0;
    while (i + 1 < mEntries.size() && !(level < mEntries[i + 1].fThreshold)) ++i;
    name = mEntries[i].name;
    meditationTime = mEntries[i].fMeditationTime;
    return 0;
}

int32_t CZenthPowerDataRes::LookupScaled(float time, std::string& name, float& meditationTime) const
{
    return Lookup(time / mfScale, name, meditationTime);
}

namespace {

bool ThresholdBelow(const ZenthPowerDataEntry& a, const ZenthPowerDataEntry& b) { return a.fThreshold < b.fThreshold; }

}  // namespace

void CZenthPowerDataRes::AddEntry(float threshold, const std::string& name, float meditationTime)
{
    ZenthPowerDataEntry entry{threshold, name, meditationTime};
    auto at = std::upper_bound(mEntries.begin(), mEntries.end(), entry, ThresholdBelow);
    mEntries.insert(at, std::move(entry));
}

void CZenthPowerDataRes::AddEntries(std::vector<ZenthPowerDataEntry>&& entries)
{
    // One sort of the whole table in place of an insertion each: a file of
    // many lines is read in time that grows with its length, not with its
    // square. Equal thresholds keep the order they were added in.
    const size_t before = mEntries.size();
    mEntries.insert(mEntries.end(), std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end()));
    std::stable_sort(mEntries.begin() + static_cast<std::ptrdiff_t>(before), mEntries.end(), ThresholdBelow);
    std::inplace_merge(mEntries.begin(), mEntries.begin() + static_cast<std::ptrdiff_t>(before), mEntries.end(),
                       ThresholdBelow);
}

int32_t CZenthPowerDataResGenerator::ReadResource(CResourceManager*, CResource* resource, CStorage& item,
                                                  CPackage*, uint8_t)
{
    auto* data = dynamic_cast<CZenthPowerDataRes*>(resource);
    if (!data) return kResourceFailed;

    // The text with one zero byte after it: a line ends at a line feed or
    // a zero byte, and is read only when something follows its end, so a
    // last line without its line feed is left out.
    std::string text(item.GetSize(), '\0');
    int32_t result = item.SeekToStart();
    if (result != kStorageOK) return result;
    uint32_t count = static_cast<uint32_t>(text.size());
    if (count != 0) {
        result = item.Read(text.data(), count);
        if (result != kStorageOK) return result;
        text.resize(count);
    }
    text.push_back('\0');

    bool bad = false;
    uint32_t lineNumber = 0;
    CValueList fields;
    std::vector<ZenthPowerDataEntry> entries;
    std::string line;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = pos;
        while (end < text.size() && text[end] != '\n' && text[end] != '\0') ++end;
        line.assign(text, pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        if (pos >= text.size()) break;
        NormalizeKey(line);
        if (line.empty() || IsComment(line)) continue;
        if (!ReadLine(*data, line, fields, entries)) {
            Log(kLogWarning, "Power data %s, line %u: bad line \"%s\".", host::CShownText(data->GetNameText()).c_str(),
                static_cast<unsigned>(lineNumber), host::CShownText(line).c_str());
            bad = true;
        }
    }
    data->AddEntries(std::move(entries));
    return bad ? kResourceFailed : 0;
}
