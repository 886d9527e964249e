#pragma once
// Dialogue and text catalogs: text resources listing the game's spoken
// lines, sound cues and on-screen texts as items. A catalog lists its items
// in file order but never owns them: the catalog manager makes them while it
// reads the file (CCatalogManager::ReadCatalog), keeps them in its tables
// and frees them when the catalog goes. A catalog is never purged from the
// resource cache; it lives while the manager holds its reference.
#include <cstdint>
#include <string>
#include <vector>

#include "storage/Resource.h"
#include "storage/ResourceGenerator.h"

// Volume categories, the index into the manager's volume tables.
enum : uint8_t {
    kCatalogCategoryNone = 0,
    kCatalogCategoryDialog = 1,
    kCatalogCategorySfx = 2,
    kCatalogCategoryMusic = 3,
    kCatalogCategoryCount = 4,
};

// PitchSlot of an item without a pitch range.
constexpr uint8_t kNoPitchSlot = 255;

class CCatalog;

// One item line of a catalog.
struct CCatalogItem {
    std::string mItemID;      // trimmed and lower-cased: the key of the manager's item hash
    std::string mText;        // meaningful only while mbHasText
    std::string mSoundResID;  // "<title>.vbx", lower-cased; empty: the item has no sound
    bool mbHasText = false;
    uint8_t mucIsPauseable = 0;  // pauses and resumes with the game clock
    uint8_t mucIsStreamed = 0;   // plays on stream channel 1, not as a sample
    uint8_t mucIsQueueable = 0;  // waits its turn behind another queueable item
    uint32_t mulPriority = 0;    // voice priority; orders the queue (higher first)
    uint32_t mulLoopCount = 0;
    float mfVolume = 0.0f;  // before the category volume
    uint8_t mucVolumeCategory = kCatalogCategoryNone;
    float mfBalance = 0.0f;
    float mfPlayTimeout = 0.0f;  // milliseconds a queued item may wait; 0 for ever
    uint8_t mucPitchSlot = kNoPitchSlot;
    const CCatalog* mpCatalog = nullptr;  // the catalog that lists it

    bool HasSound() const { return !mSoundResID.empty(); }
};

class CCatalog : public CResource {
public:
    static constexpr uint16_t kResTypeID = 0x0F03;

    CCatalog() = default;
    // Forgets the item list (the items are the manager's).
    ~CCatalog() override;

    uint16_t GetResTypeID() const override { return kResTypeID; }
    // Forgets the item list.
    void Unload() override;
    bool IsPurgeable() const override { return false; }

    // The generation number the manager gave when the catalog finished
    // loading: 1 for the first catalog it loaded, then 2, 3 ...
    uint32_t GetBookmarkID() const { return mulBookmarkID; }
    void SetBookmarkID(uint32_t bookmarkID) { mulBookmarkID = bookmarkID; }

    // The items in file order (not owned).
    std::vector<CCatalogItem*>& GetItems() { return mItems; }
    const std::vector<CCatalogItem*>& GetItems() const { return mItems; }

private:
    uint32_t mulBookmarkID = 0;
    std::vector<CCatalogItem*> mItems;
};

class CCatalogGenerator : public CStdResGenerator<CCatalog> {
public:
    static constexpr uint32_t kClassID = 16052;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CResourceGenerator::IsKindOf(classID);
    }
    const char* GetTypeName() const override { return "Dialog and Text Catalogs"; }
    uint16_t GetResTypeID() const override { return CCatalog::kResTypeID; }
    const char* GetExtension() const override { return "catalog"; }

    // Reads through the catalog manager "CatalogMgr" (1 without one); a
    // store without direct access is first copied into memory.
    int32_t ReadResource(CResourceManager* manager, CResource* resource, CStorage& item, CPackage* package,
                         uint8_t flag) override;
};
