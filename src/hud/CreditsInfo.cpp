#include "hud/CreditsInfo.h"

#include <cmath>

#include "core/Log.h"
#include "core/Utilities.h"
#include "core/ValueList.h"
#include "platform/host/ShownText.h"
#include "storage/Storage.h"

namespace {
constexpr const char* kDurationName = "duration";
}  // namespace

CPageInfo::CPageInfo() { SetProperty(kDurationName, CValue(kDefaultDuration)); }

std::string CPageInfo::GetLine(uint32_t index, uint32_t& flags) const
{
    flags = 0;
    if (index >= mLines.size()) return {};
    const std::string& line = mLines[index];
    if (line.size() >= 2 && line.compare(0, 2, "@@") == 0) {
        flags = kTitleLine;
        return line.substr(2);
    }
    return line;
}

float CPageInfo::GetDuration()
{
    const float seconds = GetProperty(kDurationName).AsFloat();
    return std::isfinite(seconds) ? seconds : kDefaultDuration;
}

CCreditsInfo::~CCreditsInfo() { Unload(); }

void CCreditsInfo::Unload() { mPages.clear(); }

CPageInfo* CCreditsInfo::GetPage(uint32_t index) const
{
    return index < mPages.size() ? mPages[index].get() : nullptr;
}

void CCreditsInfo::AddPage(std::unique_ptr<CPageInfo> page, uint32_t lineNumber)
{
    const uint32_t lines = page->GetLineCount();
    mPages.push_back(std::move(page));
    const int pageNumber = static_cast<int>(mPages.size());
    if (lines > kMaxLines) {
        Log(kLogWarning, "Credits (\"%s\", Line %d): Page %d has %d lines (max allowed is %d).",
            host::CShownText(GetNameText()).c_str(), static_cast<int>(lineNumber), pageNumber, static_cast<int>(lines),
            static_cast<int>(kMaxLines));
    } else if (lines == 0) {
        Log(kLogWarning, "Credits (\"%s\", Line %d): Page %d has no lines.", host::CShownText(GetNameText()).c_str(),
            static_cast<int>(lineNumber), pageNumber);
    }
}

int32_t CCreditsInfo::ReadCredits(CStorage& item)
{
    Unload();
    EnsureName();
    std::unique_ptr<CPageInfo> page;
    std::string line;
    CValueList values;
    uint32_t lineNumber = 0;
    while (!item.IsEndOfData()) {
        const int32_t read = item.ReadUntil(line, '\n', true);
        if (read != 0) return read;
        ++lineNumber;
        TrimLeft(line);
        TrimRight(line);
        if (line.size() >= 2 && line.compare(0, 2, "&&") == 0) {
            if (page) AddPage(std::move(page), lineNumber);
            page = std::make_unique<CPageInfo>();
            std::string rest = line.substr(2);
            TrimLeft(rest);
            if (!rest.empty()) {
                values.Split(rest, ',', 1, 1);
                if (values.GetCount() > 0) page->SetProperty(kDurationName, values.GetAt(0));
            }
            continue;
        }
        if (!page) {
            Log(kLogError, "Credits (\"%s\", Line %d): Page text encountered without page break (\"&&\").",
                host::CShownText(GetNameText()).c_str(), static_cast<int>(lineNumber));
            Unload();
            return 1;
        }
        page->AddLine(line);
    }
    if (page) AddPage(std::move(page), lineNumber);
    return 0;
}

int32_t CCreditsInfoGenerator::ReadResource(CResourceManager*, CResource* resource, CStorage& item, CPackage*,
                                            uint8_t)
{
    return static_cast<CCreditsInfo*>(resource)->ReadCredits(item);
}
