#include "powers/XGClassDetails.h"

#include <new>

#include "storage/Storage.h"

namespace {
constexpr size_t kMaxCount = 255;  // counts are one byte

// --- Reading: each reader fills one element and answers the first failure.

int32_t ReadProperties(CStorage& storage, XGPropertyMap& properties)
{
    uint8_t count = 0;
    int32_t result = storage.ReadByte(count);
    for (uint8_t i = 0; result == 0 && i < count; ++i) {
        std::string name;
        CValue value;
        result = storage.ReadLine(name);
        if (result == 0) result = ReadValueRecord(storage, value);
        if (result == 0) properties[name] = value;
    }
    return result;
}

int32_t ReadWeaponEntry(CStorage& storage, XGWeaponEntry& entry)
{
    int32_t result = storage.ReadLine(entry.name);
    if (result == 0) result = storage.ReadLine(entry.weaponClassName);
    if (result == 0) result = storage.ReadLine(entry.partName);
    return result;
}

int32_t ReadPowerPair(CStorage& storage, XGZenthPowerPair& pair)
{
    int32_t result = storage.ReadLine(pair.key);
    if (result == 0) result = storage.ReadLine(pair.className);
    return result;
}

// A count byte, then that many elements appended in order. On a failure
// the element being read is dropped (100 when memory ran out).
template <class T, class Reader>
int32_t ReadList(CStorage& storage, std::vector<T>& list, Reader readElement)
{
    uint8_t count = 0;
    const int32_t countResult = storage.ReadByte(count);
    if (countResult != 0) return countResult;
    for (uint8_t i = 0; i < count; ++i) {
        try {
            T element;
            const int32_t result = readElement(storage, element);
            if (result != 0) return result;
            list.push_back(std::move(element));
        } catch (const std::bad_alloc&) {
            return 100;
        }
    }
    return 0;
}

int32_t ReadWeaponGroup(CStorage& storage, XGWeaponGroupSpec& group)
{
    const int32_t result = storage.ReadLine(group.name);
    return result != 0 ? result : ReadList(storage, group.entries, ReadWeaponEntry);
}

int32_t ReadBundle(CStorage& storage, XGZenthBundleSpec& bundle)
{
    int32_t result = storage.ReadLine(bundle.name);
    if (result == 0) result = ReadList(storage, bundle.powers, ReadPowerPair);
    if (result == 0) result = ReadProperties(storage, bundle.properties);
    return result;
}

int32_t ReadTransform(CStorage& storage, XGTransformRecord& transform)
{
    int32_t result = storage.ReadLine(transform.name);
    if (result == 0) result = storage.ReadLine(transform.className);
    if (result == 0) result = storage.ReadLine(transform.parentName);
    for (int i = 0; result == 0 && i < 3; ++i) result = ReadFloatRecord(storage, transform.position[i]);
    // Column by column.
    for (int column = 0; result == 0 && column < 3; ++column)
        for (int row = 0; result == 0 && row < 3; ++row)
            result = ReadFloatRecord(storage, transform.rotation[row][column]);
    return result;
}

int32_t ReadPropertySet(CStorage& storage, XGPropertySet& set)
{
    const int32_t result = storage.ReadLine(set.name);
    return result != 0 ? result : ReadProperties(storage, set.properties);
}

// An optional list is made only when the data holds an element of it.
template <class T, class Reader>
int32_t ReadOptionalList(CStorage& storage, std::unique_ptr<std::vector<T>>& list, Reader readElement)
{
    std::vector<T> read;
    const int32_t result = ReadList(storage, read, readElement);
    if (!read.empty()) {
        try {
            list = std::make_unique<std::vector<T>>(std::move(read));
        } catch (const std::bad_alloc&) {
            return 100;
        }
    }
    return result;
}

// --- Writing

int32_t WriteProperties(CStorage& storage, const XGPropertyMap& properties)
{
    int32_t result = WriteByteRecord(storage, static_cast<uint8_t>(properties.size()));
    for (auto it = properties.begin(); result == 0 && it != properties.end(); ++it) {
        result = WriteTextRecord(storage, it->first);
        if (result == 0) result = storage.WriteValue(it->second);
    }
    return result;
}

int32_t WriteWeaponGroup(CStorage& storage, const XGWeaponGroupSpec& group)
{
    int32_t result = WriteTextRecord(storage, group.name);
    if (result == 0) result = WriteByteRecord(storage, static_cast<uint8_t>(group.entries.size()));
    for (auto it = group.entries.begin(); result == 0 && it != group.entries.end(); ++it) {
        result = WriteTextRecord(storage, it->name);
        if (result == 0) result = WriteTextRecord(storage, it->weaponClassName);
        if (result == 0) result = WriteTextRecord(storage, it->partName);
    }
    return result;
}

int32_t WriteBundle(CStorage& storage, const XGZenthBundleSpec& bundle)
{
    int32_t result = WriteTextRecord(storage, bundle.name);
    if (result == 0) result = WriteByteRecord(storage, static_cast<uint8_t>(bundle.powers.size()));
    for (auto it = bundle.powers.begin(); result == 0 && it != bundle.powers.end(); ++it) {
        result = WriteTextRecord(storage, it->key);
        if (result == 0) result = WriteTextRecord(storage, it->className);
    }
    if (result == 0) result = WriteProperties(storage, bundle.properties);
    return result;
}

int32_t WriteTransform(CStorage& storage, const XGTransformRecord& transform)
{
    int32_t result = WriteTextRecord(storage, transform.name);
    if (result == 0) result = WriteTextRecord(storage, transform.className);
    if (result == 0) result = WriteTextRecord(storage, transform.parentName);
    for (int i = 0; result == 0 && i < 3; ++i) result = WriteFloatRecord(storage, transform.position[i]);
    for (int column = 0; result == 0 && column < 3; ++column)
        for (int row = 0; result == 0 && row < 3; ++row)
            result = WriteFloatRecord(storage, transform.rotation[row][column]);
    return result;
}

int32_t WritePropertySet(CStorage& storage, const XGPropertySet& set)
{
    const int32_t result = WriteTextRecord(storage, set.name);
    return result != 0 ? result : WriteProperties(storage, set.properties);
}

// The count (0 for a missing list), then the elements.
template <class T, class Writer>
int32_t WriteList(CStorage& storage, const std::vector<T>* list, Writer writeElement)
{
    int32_t result = WriteByteRecord(storage, static_cast<uint8_t>(list ? list->size() : 0));
    if (!list) return result;
    for (auto it = list->begin(); result == 0 && it != list->end(); ++it) result = writeElement(storage, *it);
    return result;
}

// The list of the record, or of the nearest class-details record up its
// class's base chain, that is not empty; else the last empty one seen.
template <class List, class Pick>
const List& FindInherited(const CXGClassDetails& record, Pick pick)
{
    const List* last = &pick(record);
    if (!last->empty()) return *last;
    const CClassInfo* info = record.GetClassInfo();
    for (int depth = 0; info && depth < CClassInfo::kMaxBaseDepth; ++depth) {
        info = info->GetBaseClass();
        if (!info) break;
        // A base whose record is of another kind (or missing) has no list.
        const auto* base = dynamic_cast<const CXGClassDetails*>(info->GetDetails());
        if (!base) continue;
        last = &pick(*base);
        if (!last->empty()) return *last;
    }
    return *last;
}
}  // namespace

CXGClassDetails::CXGClassDetails() = default;

CXGClassDetails::~CXGClassDetails() { Clear(); }

void CXGClassDetails::Clear()
{
    mModelName.clear();
    mWeaponGroups.clear();
    mZenthBundles.clear();
    mpTransforms.reset();
    mpPropertySets.reset();
}

XGTransformList& CXGClassDetails::MakeTransforms()
{
    if (!mpTransforms) mpTransforms = std::make_unique<XGTransformList>();
    return *mpTransforms;
}

XGPropertySetList& CXGClassDetails::MakePropertySets()
{
    if (!mpPropertySets) mpPropertySets = std::make_unique<XGPropertySetList>();
    return *mpPropertySets;
}

CMetadataEntity* CXGClassDetails::Clone() const
{
    std::unique_ptr<CXGClassDetails> copy(new (std::nothrow) CXGClassDetails());
    if (!copy) return nullptr;
    try {
        copy->mModelName = mModelName;
        copy->mWeaponGroups = mWeaponGroups;
        copy->mZenthBundles = mZenthBundles;
        if (mpTransforms) copy->mpTransforms = std::make_unique<XGTransformList>(*mpTransforms);
        if (mpPropertySets) copy->mpPropertySets = std::make_unique<XGPropertySetList>(*mpPropertySets);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return copy.release();
}

int32_t CXGClassDetails::Write(CStorage& storage) const
{
    // Every count must fit its byte before the first byte goes out: a count
    // cut to its low byte would disagree with the elements that follow.
    bool fits = mWeaponGroups.size() <= kMaxCount && mZenthBundles.size() <= kMaxCount &&
                (!mpTransforms || mpTransforms->size() <= kMaxCount) &&
                (!mpPropertySets || mpPropertySets->size() <= kMaxCount);
    for (const XGWeaponGroupSpec& group : mWeaponGroups) fits = fits && group.entries.size() <= kMaxCount;
    for (const XGZenthBundleSpec& bundle : mZenthBundles)
        fits = fits && bundle.powers.size() <= kMaxCount && bundle.properties.size() <= kMaxCount;
    if (mpPropertySets)
        for (const XGPropertySet& set : *mpPropertySets) fits = fits && set.properties.size() <= kMaxCount;
    if (!fits) return 1;

    int32_t result = WriteTextRecord(storage, mModelName);
    if (result == 0) result = WriteList(storage, &mWeaponGroups, WriteWeaponGroup);
    if (result == 0) result = WriteList(storage, &mZenthBundles, WriteBundle);
    if (result == 0) result = WriteList(storage, mpTransforms.get(), WriteTransform);
    if (result == 0) result = WriteList(storage, mpPropertySets.get(), WritePropertySet);
    return result;
}

int32_t CXGClassDetails::Read(CStorage& storage, uint8_t, uint8_t)
{
    Clear();
    int32_t result = 0;
    try {
        result = storage.ReadLine(mModelName);
    } catch (const std::bad_alloc&) {
        result = 100;
    }
    if (result != 0) {
        mModelName.clear();  // never a name cut short
        return result;
    }
    result = ReadList(storage, mWeaponGroups, ReadWeaponGroup);
    if (result == 0) result = ReadList(storage, mZenthBundles, ReadBundle);
    if (result == 0) result = ReadOptionalList(storage, mpTransforms, ReadTransform);
    if (result == 0) result = ReadOptionalList(storage, mpPropertySets, ReadPropertySet);
    return result;
}

CXGClassDetails* CXGClassDetails::OfClass(const CClassInfo* info)
{
    for (int depth = 0; info && depth < CClassInfo::kMaxBaseDepth; info = info->GetBaseClass(), ++depth)
        if (auto* details = dynamic_cast<CXGClassDetails*>(info->GetDetails())) return details;
    return nullptr;
}

const std::string& CXGClassDetails::ModelNameOfClass(const CClassInfo* info)
{
    static const std::string kNone;
    for (int depth = 0; info && depth < CClassInfo::kMaxBaseDepth; info = info->GetBaseClass(), ++depth) {
        const auto* details = dynamic_cast<const CXGClassDetails*>(info->GetDetails());
        if (details && !details->mModelName.empty()) return details->mModelName;
    }
    return kNone;
}

const XGWeaponGroupList& CXGClassDetails::GetWeaponList() const
{
    return FindInherited<XGWeaponGroupList>(*this, [](const CXGClassDetails& r) -> const XGWeaponGroupList& {
        return r.mWeaponGroups;
    });
}

const XGZenthBundleList& CXGClassDetails::GetZenthPowerList() const
{
    return FindInherited<XGZenthBundleList>(*this, [](const CXGClassDetails& r) -> const XGZenthBundleList& {
        return r.mZenthBundles;
    });
}
