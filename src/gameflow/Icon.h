#pragma once
// The card's icon: icon.sys, the record the card browser reads (title,
// colours, lights and the icon files), and the icon model resource.
#include <cstdint>
#include <string>

#include "storage/ResourceGenerator.h"

class CMemoryStore;
class CStorage;

class CIconSysInfo {
public:
    CIconSysInfo(const std::string& copyIcon, const std::string& listIcon, const std::string& deleteIcon);
    virtual ~CIconSysInfo();
    // Writes the record into the storage. 0, or the storage's error.
    virtual int32_t Write(CStorage& storage) = 0;

protected:
    std::string mCopyIcon;
    std::string mListIcon;
    std::string mDeleteIcon;
};

class CPS2IconSysInfo : public CIconSysInfo {
public:
    static constexpr uint32_t kRecordSize = 964;
    using CIconSysInfo::CIconSysInfo;
    // The 964-byte record from the storage's start, which is rewound after.
    int32_t Write(CStorage& storage) override;
};

// The icon model file's bytes, unchanged.
class CIcon : public CResource {
public:
    static constexpr uint16_t kResTypeID = 2051;

    CIcon() = default;
    ~CIcon() override;
    CIcon(const CIcon&) = delete;
    CIcon& operator=(const CIcon&) = delete;

    uint16_t GetResTypeID() const override { return kResTypeID; }
    void Unload() override;

    // The data and its size; null and 0 while nothing is loaded.
    const uint8_t* GetData() const;
    uint32_t GetDataSize() const;
    // Takes the store over, dropping the data held before.
    void SetData(CMemoryStore* store);

private:
    CMemoryStore* mpData = nullptr;
};

class CIconGenerator : public CStdResGenerator<CIcon> {
public:
    static constexpr uint32_t kClassID = 24008;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CResourceGenerator::IsKindOf(classID);
    }
    const char* GetTypeName() const override { return "PS2 Icon File"; }
    uint16_t GetResTypeID() const override { return CIcon::kResTypeID; }
    const char* GetExtension() const override { return "icon"; }

    int32_t ReadResource(CResourceManager* manager, CResource* resource, CStorage& item, CPackage* package,
                         uint8_t flag) override;
};
