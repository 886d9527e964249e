#include "gameflow/Icon.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "gameflow/SaveGame.h"
#include "storage/MemoryStore.h"

CIconSysInfo::CIconSysInfo(const std::string& copyIcon, const std::string& listIcon, const std::string& deleteIcon)
    : mCopyIcon(copyIcon), mListIcon(listIcon), mDeleteIcon(deleteIcon)
{
}

CIconSysInfo::~CIconSysInfo() = default;

namespace {

void PutWord(uint8_t* record, uint32_t offset, uint32_t value) { std::memcpy(record + offset, &value, 4); }
void PutFloat(uint8_t* record, uint32_t offset, float value) { std::memcpy(record + offset, &value, 4); }

void PutName(uint8_t* record, uint32_t offset, const std::string& name)
{
    std::memcpy(record + offset, name.data(), std::min<size_t>(name.size(), 63));
}

}  // namespace

int32_t CPS2IconSysInfo::Write(CStorage& storage)
{
    storage.SeekToStart();
    uint8_t record[kRecordSize] = {};
    std::memcpy(record, "PS2D", 4);
    const uint16_t lineBreak = kCardTitleBreak;
    std::memcpy(record + 6, &lineBreak, 2);
    PutWord(record, 12, 127);
    const uint32_t colours[4][4] = {{127, 127, 0, 127}, {127, 0, 0, 127}, {0, 127, 0, 127}, {0, 0, 127, 127}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) PutWord(record, 16 + 16 * i + 4 * j, colours[i][j]);
    const float lights[3][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) PutFloat(record, 80 + 16 * i + 4 * j, lights[i][j]);
    const float ambient[4] = {0.5f, 1, 1, 0};
    for (int j = 0; j < 4; ++j) PutFloat(record, 176 + 4 * j, ambient[j]);
    // 33 codes at most: the title, its zero code and zeros.
    uint8_t title[66] = {};
    const std::vector<uint8_t> codes = ConvertTitleToCardText(kCardTitle);
    std::memcpy(title, codes.data(), std::min(codes.size(), sizeof title));
    std::memcpy(record + 192, title, sizeof title);
    PutName(record, 260, mListIcon);
    PutName(record, 324, mCopyIcon);
    PutName(record, 388, mDeleteIcon);
    const int32_t result = storage.Write(record, kRecordSize);
    storage.SeekToStart();
    return result;
}

CIcon::~CIcon() { Unload(); }

void CIcon::Unload()
{
    delete mpData;
    mpData = nullptr;
}

const uint8_t* CIcon::GetData() const { return mpData ? mpData->GetDirectPointer() - mpData->GetPosition() : nullptr; }

uint32_t CIcon::GetDataSize() const { return mpData ? mpData->GetSize() : 0; }

void CIcon::SetData(CMemoryStore* store)
{
    Unload();
    mpData = store;
}

int32_t CIconGenerator::ReadResource(CResourceManager*, CResource* resource, CStorage& item, CPackage*, uint8_t)
{
    auto* icon = dynamic_cast<CIcon*>(resource);
    if (!icon) return kResourceFailed;
    auto* store = new (std::nothrow) CMemoryStore;
    if (!store) return kResourceOutOfMemory;
    int32_t result = store->Open();
    if (result == 0) result = store->SetSize(item.GetSize() + 1);
    if (result == 0) result = store->CopyContents(item);
    if (result != 0) {
        delete store;
        return result;
    }
    store->SeekToStart();
    icon->SetData(store);
    icon->AddSize(store->GetSize());
    return 0;
}
