#pragma once
// Credits files ("Credits Info", extension "credits"): pages of text lines
// shown one page at a time on the credits page. A line "&&" starts a page,
// optionally followed by the page's duration in seconds ("&& 6"; 4 when
// absent or not a finite number); every other line, empty ones included,
// is a line of the current page. A line beginning "@@" is a title line.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/PropertySet.h"
#include "storage/Resource.h"
#include "storage/ResourceGenerator.h"

// One credits page: its "duration" property (seconds) and its lines.
class CPageInfo : public CPropertySet {
public:
    enum : uint32_t { kTitleLine = 1 };
    static constexpr float kDefaultDuration = 4.0f;

    CPageInfo();

    uint32_t GetLineCount() const { return static_cast<uint32_t>(mLines.size()); }
    // The line without a leading "@@" (flags then kTitleLine, else 0); the
    // empty text past the last line.
    std::string GetLine(uint32_t index, uint32_t& flags) const;
    void AddLine(const std::string& line) { mLines.push_back(line); }
    // The "duration" in seconds; the default when it is not a finite
    // number.
    float GetDuration();

private:
    std::vector<std::string> mLines;
};

class CCreditsInfo : public CResource {
public:
    static constexpr uint16_t kResTypeID = 0x0609;
    // The most lines a credits page shows.
    static constexpr uint32_t kMaxLines = 18;

    // Unload.
    ~CCreditsInfo() override;

    uint16_t GetResTypeID() const override { return kResTypeID; }
    // Deletes every page.
    void Unload() override;
    bool IsPurgeable() const override { return false; }

    uint32_t GetPageCount() const { return static_cast<uint32_t>(mPages.size()); }
    // None past the last page.
    CPageInfo* GetPage(uint32_t index) const;

    // Reads the credits text: 0; 1 for text before the first page break
    // (logged at level 6); the store's code when it cannot be read.
    int32_t ReadCredits(CStorage& item);

private:
    // Appends the page, warning (level 5) of one with too many lines or
    // none.
    void AddPage(std::unique_ptr<CPageInfo> page, uint32_t lineNumber);

    std::vector<std::unique_ptr<CPageInfo>> mPages;
};

class CCreditsInfoGenerator : public CStdResGenerator<CCreditsInfo> {
public:
    static constexpr uint32_t kClassID = 16139;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CResourceGenerator::IsKindOf(classID);
    }
    const char* GetTypeName() const override { return "Credits Info"; }
    uint16_t GetResTypeID() const override { return CCreditsInfo::kResTypeID; }
    const char* GetExtension() const override { return "credits"; }

    int32_t ReadResource(CResourceManager* manager, CResource* resource, CStorage& item, CPackage* package,
                         uint8_t flag) override;
};
