#include "media/catalog/CatalogManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>
#include <utility>

#include "core/GameClock.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/StorageMedium.h"
#include "core/StringHash.h"
#include "core/Utilities.h"
#include "core/ValueList.h"
#include "god/AbsGameObjectDB.h"
#include "god/Actor.h"
#include "media/sound/Sound.h"
#include "media/sound/SoundManager.h"
#include "media/sound/StreamManager.h"
#include "platform/host/ShownText.h"
#include "storage/FileProblem.h"
#include "storage/ResourceManager.h"
#include "storage/Storage.h"

namespace {
constexpr uint32_t kDialogChannel = 1;
constexpr uint32_t kMusicChannel = 0;
constexpr float kAttachedFalloff = 10.0f;

constexpr const char* kCompactHeader =
    "\"ItemID\",\"Text\",\"SoundResID\",\"IsPauseable\",\"Priority\",\"LoopCount\",\"Volume\",\"VolumeCategory\","
    "\"Balance\",\"IsStreamed\",\"IsQueueable\",\"PlayTimeout\"";
constexpr const char* kFullHeader =
    "\"ItemID\",\"Character\",\"Text\",\"SendToHUD\",\"SendToSubtitle\",\"SendToGoals\",\"SoundResID\","
    "\"IsPauseable\",\"Priority\",\"LoopCount\",\"Volume\",\"Balance\",\"IsStreamed\",\"IsQueueable\"";

// Where each field sits in a line of each form; -1: not in that form.
struct SColumns {
    int text, sound, pauseable, priority, loopCount, volume, category, balance, streamed, queueable, timeout;
    float scale;  // volume and balance are hundredths or 127ths
    uint32_t minimum;
};
constexpr SColumns kCompactColumns{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 100.0f, 12};
constexpr SColumns kFullColumns{2, 6, 7, 8, 9, 10, -1, 11, 12, 13, -1, 127.0f, 14};
constexpr SColumns kHeaderlessColumns{2, 6, 7, 8, 9, 10, -1, 11, -1, -1, -1, 127.0f, 12};

void TrimLine(std::string& line)
{
    TrimRight(line);
    TrimLeft(line);
}

// The sound column's file title (directory and extension dropped), trimmed
// and lower-cased, with ".vbx"; empty for an empty column.
std::string SoundNameOf(bool empty, std::string_view path)
{
    if (empty || path.size() > kMaxPathLength) return {};
    std::string_view title(path);
    for (size_t at = title.size(); at > 0; --at) {
        if (title[at - 1] == '/' || title[at - 1] == '\\') {
            title.remove_prefix(at);
            break;
        }
    }
    const size_t dot = title.rfind('.');
    if (dot != std::string_view::npos) title = title.substr(0, dot);
    while (!title.empty() && name_words::IsBlank(title.back())) title.remove_suffix(1);
    while (!title.empty() && name_words::IsBlank(title.front())) title.remove_prefix(1);
    if (title.empty()) return {};
    std::string name(title.size() + 4, '\0');
    char* out = name.data();
    for (const char c : title) *out++ = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    std::memcpy(out, ".vbx", 4);
    return name;
}

// A line's fields as the reader asks for them, from the typed split of a
// value list: each column's value and its conversions. A column past the
// line's end reads as the empty value.
class CListFields {
public:
    explicit CListFields(const CValueList& values) : mValues(values) {}
    uint32_t Count() const { return mValues.GetCount(); }
    // The column's text as a key (normalised and hashed), made in place.
    void MakeKey(uint32_t column, std::optional<CNormalizedKey>& key) const
    {
        key.emplace(IsEmpty(column) ? std::string_view() : Text(column));
    }
    bool IsEmpty(uint32_t column) const { return mValues.GetAt(column).IsEmpty(); }
    // Valid until the next call.
    std::string_view Text(uint32_t column) const { return mValues.GetAt(column).AsString(); }
    bool Bool(uint32_t column) const { return mValues.GetAt(column).AsBool(); }
    uint32_t ULong(uint32_t column) const { return mValues.GetAt(column).AsULong(); }
    int32_t Long(uint32_t column) const { return mValues.GetAt(column).AsLong(); }
    float Float(uint32_t column) const { return mValues.GetAt(column).AsFloat(); }

private:
    const CValueList& mValues;
};

// The same answers for a line cut where it stands, with no value made for
// most fields: up to nine digits are their number at once, and a text that
// can read as no number and no truth word is itself. Any other field is
// typed by one scratch value exactly as the split types it. A field quoted
// whole ("...", followed by a comma or the line's end) is the text between
// its quotes; a line with any other quote, an unclosed one or a zero byte
// (where the split stops) is left to the split.
class CPlainFields {
public:
    // False, and nothing cut, when the split must take the line.
    bool Cut(std::string_view line)
    {
        mCount = 0;
        const char* p = line.data();
        const char* const end = p + line.size();
        // As the split does: blanks and tabs after a comma (and at the
        // start) belong to no field, an empty last field is dropped (also
        // when quoted), every field is trimmed.
        auto skipBlanks = [end](const char* from) {
            while (from != end && (*from == ' ' || *from == '\t')) ++from;
            return from;
        };
        p = skipBlanks(p);
        for (;;) {
            if (p != end && *p == '"') {
                const char* close = NextStop(p + 1, end);
                while (close != end && *close == ',') close = NextStop(close + 1, end);
                if (close == end || *close != '"') return false;
                const char* after = close + 1;
                if (after == end) {
                    if (close != p + 1) Keep(p + 1, close);
                    return true;
                }
                if (*after != ',') return false;
                Keep(p + 1, close);
                p = after + 1;
            } else {
                const char* stop = NextStop(p, end);
                if (stop == end) {
                    if (p != end) Keep(p, end);
                    return true;
                }
                if (*stop != ',') return false;
                Keep(p, stop);
                p = stop + 1;
            }
            p = skipBlanks(p);
        }
    }

    uint32_t Count() const { return mCount; }
    bool IsEmpty(uint32_t column) const { return column >= Kept(); }
    void MakeKey(uint32_t column, std::optional<CNormalizedKey>& key) const
    {
        if (column < Kept() && !mFields[column].empty() && !StartsNumber(mFields[column].front())) {
            // The key's secondary hash is the lower-cased hash of the field
            // (no zero byte, already trimmed): only a truth word's hash
            // makes the field's text other than itself.
            key.emplace(mFields[column]);
            if (!IsTruthHash(key->SecondaryHash())) return;
        }
        key.emplace(IsEmpty(column) ? std::string_view() : Text(column));
    }
    std::string_view Text(uint32_t column) const
    {
        if (column >= Kept()) return {};
        const std::string_view field = mFields[column];
        if (field.empty() || StaysText(field)) return field;
        return Typed(field).AsString();
    }
    bool Bool(uint32_t column) const
    {
        uint32_t number;
        if (column >= Kept()) return false;
        return Digits(mFields[column], number) ? number != 0 : Typed(mFields[column]).AsBool();
    }
    uint32_t ULong(uint32_t column) const
    {
        uint32_t number;
        if (column >= Kept()) return 0;
        return Digits(mFields[column], number) ? number : Typed(mFields[column]).AsULong();
    }
    int32_t Long(uint32_t column) const
    {
        uint32_t number;
        if (column >= Kept()) return 0;
        return Digits(mFields[column], number) ? static_cast<int32_t>(number) : Typed(mFields[column]).AsLong();
    }
    float Float(uint32_t column) const
    {
        uint32_t number;
        if (column >= Kept()) return 0.0f;
        return Digits(mFields[column], number) ? static_cast<float>(number) : Typed(mFields[column]).AsFloat();
    }

private:
    // Fields past these are counted, never read: no form has that many
    // columns.
    static constexpr uint32_t kKept = 16;

    uint32_t Kept() const { return std::min(mCount, kKept); }

    void Keep(const char* begin, const char* end)
    {
        while (end != begin && name_words::IsBlank(end[-1])) --end;
        while (begin != end && name_words::IsBlank(*begin)) ++begin;
        if (mCount < kKept) mFields[mCount] = std::string_view(begin, static_cast<size_t>(end - begin));
        ++mCount;
    }

    // One to nine digits, which the split gives their unsigned value.
    static bool Digits(std::string_view field, uint32_t& number)
    {
        if (field.empty() || field.size() > 9) return false;
        number = 0;
        for (const char c : field) {
            if (c < '0' || c > '9') return false;
            number = number * 10 + static_cast<uint32_t>(c - '0');
        }
        return true;
    }

    // The first comma, quote or zero byte from `from` on, or end.
    static const char* NextStop(const char* from, const char* end)
    {
        using namespace name_words;
        return from + FindByte(
                          from, size_t(end - from),
                          [](uint64_t word) { return BytesEqual(word, ',') | BytesEqual(word, '"') | ZeroBytes(word); },
                          [](char c) { return c == ',' || c == '"' || c == '\0'; });
    }
    static bool StartsNumber(char first) { return first == '-' || first == '.' || (first >= '0' && first <= '9'); }
    // The split reads a text of the truth words' hash as a truth value.
    static bool IsTruthHash(uint32_t hash)
    {
        static const uint32_t trueHash = SecondaryHashString("true");
        static const uint32_t falseHash = SecondaryHashString("false");
        return hash == trueHash || hash == falseHash;
    }
    // A text the split keeps as given: it cannot start a number, and its
    // lower-cased hash is not one of the truth words'.
    static bool StaysText(std::string_view field)
    {
        return !StartsNumber(field.front()) && !IsTruthHash(SecondaryHashStringLowered(field));
    }

    const CValue& Typed(std::string_view field) const
    {
        mScratch.SetFromText(field.data(), field.size());
        return mScratch;
    }

    std::string_view mFields[kKept];
    uint32_t mCount = 0;
    mutable CValue mScratch;
};

bool UsableRange(float low, float high) { return std::isfinite(low) && std::isfinite(high) && low > 0.0f; }
}  // namespace

// --- Construction ---

CCatalogManager::CCatalogManager() : mItemHash(1500, 100, "CatalogManager")
{
    mDeferredStream.reserve(10);
    mDeferredSound.reserve(200);
    mPitchRanges.reserve(kMaxPitchRanges);
    mWatch.pOwner = this;
    if (CClassManager* manager = GetClassManager()) manager->AddSink(&mWatch);
}

CCatalogManager::~CCatalogManager()
{
    Cleanup();
    if (CClassManager* manager = GetClassManager()) manager->RemoveSink(&mWatch);
}

void CCatalogManager::Cleanup()
{
    mQueue.clear();
    mbQueueNeedsSorting = false;
    StopStreamItem();
    if (mpDialogItem) SendDialogEnd(*mpDialogItem);
    for (CCatalogItem* item : mLiveItems) delete item;
    mLiveItems.clear();
    mItemHash.Clear();
    mPlaying.clear();
    mPitchRanges.clear();
    mDeferredStream.clear();
    mDeferredSound.clear();
    // Catalogs hold no items now; each goes with the manager's reference.
    // Without a resource manager the catalogs went with it.
    CResourceManager* resources = mCatalogs.empty() ? nullptr : GetResourceManager();
    for (CCatalog* catalog : mCatalogs) {
        if (!resources) break;
        catalog->GetItems().clear();
        CResource* resource = catalog;
        resources->ReleaseResource(resource);
    }
    mCatalogs.clear();
    LeaveSoundSources();
    mpResMgr = nullptr;
    ClearItemFields();
}

// --- Services ---

bool CCatalogManager::SServiceWatch::HandleEvent(CClassMgrEvent& event, CClassMgrEventSource*)
{
    if ((event.ucKind == CClassMgrEvent::kObjectUnregistered || event.ucKind == CClassMgrEvent::kObjectDestroying) &&
        event.pObject)
        pOwner->ForgetService(event.pObject);
    return true;
}

void CCatalogManager::ForgetService(CZOVObject* object)
{
    if (mpResMgr && object == static_cast<CZOVObject*>(mpResMgr)) mpResMgr = nullptr;
    if (mpClock && object == dynamic_cast<CZOVObject*>(mpClock)) mpClock = nullptr;
    if (mpRandom && object == static_cast<CZOVObject*>(mpRandom)) mpRandom = nullptr;
    // The samples and the stream of a manager that goes send no end events
    // any more: their entries go with it, and the queue does not wait for them.
    if (mpSoundMgr && object == dynamic_cast<CZOVObject*>(mpSoundMgr)) {
        mpSoundMgr->RemoveSink(static_cast<CEventSink<CSoundEvent>*>(this));
        mpSoundMgr = nullptr;
        mbSoundAvailable = false;
        for (const auto& entry : mPlaying)
            if (entry.second == mpQueuedPlaying) mpQueuedPlaying = nullptr;
        mPlaying.clear();
    }
    if (mpStreamMgr && object == dynamic_cast<CZOVObject*>(mpStreamMgr)) {
        mpStreamMgr->RemoveSink(static_cast<CEventSink<CStreamEvent>*>(this));
        mpStreamMgr = nullptr;
        if (mpStreamItem && mpStreamItem == mpQueuedPlaying) mpQueuedPlaying = nullptr;
        mpStreamItem = nullptr;
    }
}

void CCatalogManager::LeaveSoundSources()
{
    if (mpSoundMgr) mpSoundMgr->RemoveSink(static_cast<CEventSink<CSoundEvent>*>(this));
    if (mpStreamMgr) mpStreamMgr->RemoveSink(static_cast<CEventSink<CStreamEvent>*>(this));
    mpSoundMgr = nullptr;
    mpStreamMgr = nullptr;
    mbSoundAvailable = false;
}

namespace {
// A service looked up by name, or none. A name found missing is not looked
// up again until the class manager's named objects change.
template <class T>
T* LookUp(T*& cached, uint64_t& missedAt, const char* name, bool& found)
{
    found = false;
    if (cached) return cached;
    const uint64_t generation = CClassManager::GetNamedObjectsGeneration();
    if (missedAt == generation) return nullptr;
    cached = FindNamedObject<T>(name);
    // Read after the lookup, which may itself make the class manager.
    if (!cached) missedAt = CClassManager::GetNamedObjectsGeneration();
    found = cached != nullptr;
    return cached;
}
}  // namespace

CResourceManager* CCatalogManager::GetResourceManager()
{
    bool found;
    return LookUp(mpResMgr, mMissed[0], "ResMgr", found);
}

C3DSoundManager* CCatalogManager::GetSoundManager()
{
    bool found;
    C3DSoundManager* sounds = LookUp(mpSoundMgr, mMissed[1], "3DSoundMgr", found);
    if (found) {
        mbSoundAvailable = sounds->IsAvailable();
        sounds->AddSink(static_cast<CEventSink<CSoundEvent>*>(this));
    }
    return sounds;
}

CStreamManager* CCatalogManager::GetStreamManager()
{
    bool found;
    CStreamManager* streams = LookUp(mpStreamMgr, mMissed[2], "StreamMgr", found);
    if (found) streams->AddSink(static_cast<CEventSink<CStreamEvent>*>(this));
    return streams;
}

CGameClock* CCatalogManager::GetGameClock()
{
    bool found;
    return LookUp(mpClock, mMissed[3], "GameClock", found);
}

CRandom* CCatalogManager::GetRandom()
{
    bool found;
    return LookUp(mpRandom, mMissed[4], "Random", found);
}

// --- Reading ---

int32_t CCatalogManager::ReadCatalog(CStorage& storage, CCatalog& catalog)
{
    // A catalog read again (reloaded in place) has forgotten its list: the
    // items it listed go first, or they would stay orphaned and every line
    // would read as a duplicate of itself.
    if (std::find(mCatalogs.begin(), mCatalogs.end(), &catalog) != mCatalogs.end()) {
        std::vector<CCatalogItem*> listed;
        for (CCatalogItem* item : mLiveItems)
            if (item->mpCatalog == &catalog) listed.push_back(item);
        ReleaseCatalogItems(listed);
        std::erase(mCatalogs, &catalog);
        catalog.DecRef();
    }
    if (!storage.IsOpen() || storage.IsEndOfData()) return 1;
    const uint32_t start = storage.GetPosition();
    std::string line;
    storage.ReadUntil(line, '\n', true);
    TrimLine(line);
    EForm form = EForm::kHeaderless;
    if (line == kCompactHeader) {
        form = EForm::kCompact;
    } else if (line == kFullHeader) {
        form = EForm::kFull;
    } else {
        storage.Seek(start);
    }

    // Most lines are cut in place; the split takes the others.
    CPlainFields plain;
    CValueList values;
    unsigned long lineNumber = 0;
    while (!storage.IsEndOfData()) {
        storage.ReadUntil(line, '\n', true);
        ++lineNumber;
        TrimLine(line);
        if (line.empty() || line.starts_with("//")) continue;
        int32_t result;
        if (plain.Cut(line)) {
            result = ReadItemLine(plain, form, catalog, lineNumber);
        } else {
            values.Split(line, ',', 1, 1);
            result = ReadItemLine(CListFields(values), form, catalog, lineNumber);
        }
        if (result != 0) return result;
    }

    try {
        SHookBracket bracket(*this);
        mCatalogs.push_back(&catalog);
    } catch (const std::bad_alloc&) {
        ReleaseCatalogItems(catalog.GetItems());
        catalog.GetItems().clear();
        return 100;
    }
    catalog.SetBookmarkID(++mulGeneration);
    catalog.AddRef();
    // The items play in play: the storage their IDs and texts pass through
    // gets its room now.
    KeepRoomFor(catalog);
    return 0;
}

namespace {
const SColumns& ColumnsOf(bool compact, bool full)
{
    return compact ? kCompactColumns : full ? kFullColumns : kHeaderlessColumns;
}
}  // namespace

template <class Fields>
int32_t CCatalogManager::ReadItemLine(const Fields& fields, EForm form, CCatalog& catalog, unsigned long lineNumber)
{
    if (fields.Count() < ColumnsOf(form == EForm::kCompact, form == EForm::kFull).minimum) {
        Log(kLogWarning, "Bad catalog (\"%s\") item syntax, line no. %lu",
            host::CShownText(catalog.GetNameText()).c_str(), lineNumber);
        return 0;
    }
    CCatalogItem* made = nullptr;
    int32_t result = 0;
    try {
        // The item and its place in the catalog are kept: made between
        // the hooks.
        SHookBracket bracket(*this);
        result = ParseItem(fields, form, made);
        if (result == 0 && made) {
            catalog.GetItems().push_back(made);
            made->mpCatalog = &catalog;
        }
    } catch (const std::bad_alloc&) {
        if (made && (catalog.GetItems().empty() || catalog.GetItems().back() != made)) {
            std::vector<CCatalogItem*> orphan{made};
            ReleaseCatalogItems(orphan);
        }
        result = 100;
    }
    if (result != 0) {
        ReleaseCatalogItems(catalog.GetItems());
        catalog.GetItems().clear();
    }
    return result;
}

template <class Fields>
int32_t CCatalogManager::ParseItem(const Fields& fields, EForm form, CCatalogItem*& made)
{
    made = nullptr;
    const SColumns& columns = ColumnsOf(form == EForm::kCompact, form == EForm::kFull);
    auto column = [](int at) { return static_cast<uint32_t>(at); };
    CCatalogItem* item = nullptr;
    try {
        std::optional<CNormalizedKey> key;
        fields.MakeKey(0, key);
        const CNormalizedKey& id = *key;
        if (mItemHash.FindHashed(id.Hash(), id.SecondaryHash())) {
            const std::string shown(fields.IsEmpty(0) ? std::string_view() : fields.Text(0));
            Log(kLogWarning, "CatalogMgr: Duplicate entry %s found. Ignoring.", shown.c_str());
            return 0;
        }
        item = new CCatalogItem;
        item->mItemID.assign(id.View());
        if (!fields.IsEmpty(column(columns.text))) {
            const std::string_view text = fields.Text(column(columns.text));
            if (!text.empty()) {
                item->mText.assign(text);
                item->mbHasText = true;
            }
        }
        const uint32_t sound = column(columns.sound);
        item->mSoundResID = SoundNameOf(fields.IsEmpty(sound), fields.IsEmpty(sound) ? "" : fields.Text(sound));
        item->mucIsPauseable = fields.Bool(column(columns.pauseable)) ? 1 : 0;
        item->mulPriority = fields.ULong(column(columns.priority));
        item->mulLoopCount = fields.ULong(column(columns.loopCount));
        item->mfVolume = static_cast<float>(static_cast<uint8_t>(fields.ULong(column(columns.volume)))) / columns.scale;
        if (columns.category >= 0)
            item->mucVolumeCategory = static_cast<uint8_t>(fields.ULong(column(columns.category)));
        item->mfBalance = static_cast<float>(static_cast<int8_t>(fields.Long(column(columns.balance)))) / columns.scale;
        if (columns.streamed >= 0) item->mucIsStreamed = fields.Bool(column(columns.streamed)) ? 1 : 0;
        if (columns.queueable >= 0) item->mucIsQueueable = fields.Bool(column(columns.queueable)) ? 1 : 0;
        if (columns.timeout >= 0) item->mfPlayTimeout = fields.Float(column(columns.timeout)) * 1000.0f;
        if (form == EForm::kCompact && fields.Count() >= 13 && !fields.IsEmpty(12) && !fields.Text(12).empty()) {
            const float low = fields.Float(12);
            const float high = fields.Count() >= 14 ? fields.Float(13) : low;
            item->mucPitchSlot = TakePitchSlot(low, high);
        }
        mItemHash.InsertHashed(id.View(), id.Hash(), id.SecondaryHash(), item);
        mLiveItems.insert(item);
    } catch (const std::bad_alloc&) {
        if (item) ReleaseItem(item, false);
        return 100;
    }
    if (!item->mucIsStreamed && item->HasSound()) DownloadItemSound(*item);
    made = item;
    return 0;
}

uint8_t CCatalogManager::TakePitchSlot(float low, float high)
{
    // A low value of 0 marks a pair free, so a range that starts there (or
    // below, or is not a number) is not taken: the next item would
    // overwrite it while this one still used it.
    if (!UsableRange(low, high)) return kNoPitchSlot;
    for (size_t slot = 0; slot < mPitchRanges.size(); ++slot) {
        if (mPitchRanges[slot].fLow == 0.0f) {
            mPitchRanges[slot] = {low, high};
            return static_cast<uint8_t>(slot);
        }
    }
    if (mPitchRanges.size() >= kMaxPitchRanges) return kNoPitchSlot;
    mPitchRanges.push_back({low, high});
    return static_cast<uint8_t>(mPitchRanges.size() - 1);
}

CCatalogManager::SItemSound::SItemSound(CResourceManager& manager, const CCatalogItem& item, bool fetchIt)
    : resources(manager), fetch(fetchIt)
{
    if (!fetch) return;
    result = resources.GetResource(item.mSoundResID, resource, nullptr, nullptr);
    if (result == 0 && resource) sound = dynamic_cast<CSound*>(resource);
}

CCatalogManager::SItemSound::~SItemSound()
{
    if (resource) resources.ReleaseResource(resource);
}

void CCatalogManager::ReportUnreadableSound(const CCatalogItem& item)
{
    const std::string why = DescribeResourceProblem(item.mSoundResID, CSound::kResTypeID);
    if (why.rfind("no loaded pack", 0) == 0) return;
    std::string key = item.mSoundResID;
    NormalizeKey(key);
    if (!mUnreadableSoundsNamed.insert(key).second) return;
    Log(kLogError, "CatalogMgr: Sound \"%s\" of the item \"%s\" cannot be read: %s; the item plays nothing.",
        host::CShownText(item.mSoundResID).c_str(), host::CShownText(item.mItemID).c_str(), why.c_str());
}

void CCatalogManager::DownloadItemSound(const CCatalogItem& item)
{
    CResourceManager* resources = GetResourceManager();
    if (!resources) return;
    C3DSoundManager* sounds = GetSoundManager();
    const SItemSound fetched(*resources, item, true);
    if (fetched.Missing()) ReportUnreadableSound(item);
    if (fetched.Missing() || !mbSoundAvailable || !sounds || !fetched.sound) return;
    const int32_t result = sounds->DownloadSound(fetched.sound);
    if (result != 0)
        Log(kLogWarning, "CatalogMgr: Could not download sound item \"%s\" to hardware. (Sound = \"%s\", Err = %d)",
            host::CShownText(item.mItemID).c_str(), host::CShownText(item.mSoundResID).c_str(), result);
}

void CCatalogManager::ReleaseItem(CCatalogItem* item, bool reportMissing)
{
    // Only the item's own entry goes: an item that a hash clash kept out
    // must not take the entry of the item it clashed with.
    const SNameHash hash = HashName(item->mItemID);
    CCatalogItem** entry = mItemHash.FindHashed(hash.primary, hash.secondary);
    if (entry && *entry == item) {
        mItemHash.RemoveHashed(hash.primary, hash.secondary);
    } else if (reportMissing) {
        LogInfo("F");
    }
    mLiveItems.erase(item);
    if (item->mucPitchSlot < mPitchRanges.size()) mPitchRanges[item->mucPitchSlot] = {};
    delete item;
}

void CCatalogManager::ReleaseCatalogItems(std::vector<CCatalogItem*>& items)
{
    // The items leave every place that could still name them: the samples
    // they started play on, but their end events are then ignored.
    bool dialogGoes = false;
    for (auto it = mPlaying.begin(); it != mPlaying.end();) {
        CCatalogItem* playing = it->second;
        if (std::find(items.begin(), items.end(), playing) != items.end()) {
            dialogGoes |= playing->mucVolumeCategory == kCatalogCategoryDialog;
            it = mPlaying.erase(it);
        } else {
            ++it;
        }
    }
    mQueue.remove_if([&items](const SQueueEntry& entry) {
        return std::find(items.begin(), items.end(), entry.pItem) != items.end();
    });
    auto listed = [&items](const CCatalogItem* item) {
        return item && std::find(items.begin(), items.end(), item) != items.end();
    };
    for (CCatalogItem** field : {&mpStartingItem, &mpStreamItem, &mpQueuedPlaying})
        if (listed(*field)) *field = nullptr;
    if (listed(mpDialogItem)) ClearDialog();
    if (dialogGoes) Unduck();
    for (CCatalogItem* item : items)
        if (mLiveItems.count(item)) ReleaseItem(item);
}

// --- Catalogs and bookmarks ---

CCatalog* CCatalogManager::FindCatalog(const std::string& name) const
{
    const std::string key = NormalizedKey(name);
    for (CCatalog* catalog : mCatalogs)
        if (catalog->GetNameText() == key) return catalog;
    return nullptr;
}

int32_t CCatalogManager::AddCatalog(const std::string& name)
{
    const std::string key = NormalizedKey(name);
    if (FindCatalog(key)) return 0;
    CResourceManager* resources = GetResourceManager();
    if (!resources) return 1;
    CResource* resource = nullptr;
    const int32_t result = resources->GetResource(key, resource, nullptr, nullptr);
    if (resource) resources->ReleaseResource(resource);
    return result;
}

int32_t CCatalogManager::RemoveCatalog(const std::string& name)
{
    CResourceManager* resources = GetResourceManager();
    if (!resources) return 1;
    ClearForUnload();
    if (CCatalog* catalog = FindCatalog(name)) UnloadCatalog(*catalog);
    return 0;
}

void CCatalogManager::GoToBookmark(uint32_t mark)
{
    ClearForUnload();
    if (!GetResourceManager()) return;
    std::vector<CCatalog*> later;
    for (CCatalog* catalog : mCatalogs)
        if (catalog->GetBookmarkID() >= mark) later.push_back(catalog);
    for (CCatalog* catalog : later) UnloadCatalog(*catalog);
}

uint32_t CCatalogManager::GetBookmarkPosition() { return mulGeneration + 1; }

void CCatalogManager::ClearForUnload()
{
    mQueue.clear();
    mbQueueNeedsSorting = false;
    StopStreamItem();
    if (mpDialogItem) SendDialogEnd(*mpDialogItem);
    ClearItemFields();
}

void CCatalogManager::UnloadCatalog(CCatalog& catalog)
{
    ReleaseCatalogItems(catalog.GetItems());
    catalog.GetItems().clear();
    std::erase(mCatalogs, &catalog);
    CResource* resource = &catalog;
    if (CResourceManager* resources = GetResourceManager()) resources->ReleaseResource(resource);
}

void CCatalogManager::PrintCatalogItems(const CCatalog& catalog) const
{
    const auto& items = catalog.GetItems();
    LogInfo("     Catalog \"%s\", # Items = %d, Bookmark ID = %d", host::CShownText(catalog.GetNameText()).c_str(),
        static_cast<int>(items.size()), static_cast<int>(catalog.GetBookmarkID()));
    for (const CCatalogItem* item : items)
        LogInfo("          \"%s\", %s, %s, %s, %d, %d, %f, %f", host::CShownText(item->mItemID).c_str(),
            item->mSoundResID.c_str(), item->mucIsStreamed ? "Streamed" : "In-Mem",
            item->mucIsQueueable ? "Queueable" : "Immediate", static_cast<int>(item->mulPriority),
            static_cast<int>(item->mulLoopCount), static_cast<double>(item->mfVolume),
            static_cast<double>(item->mfPlayTimeout));
}

int32_t CCatalogManager::DownloadCatalogSounds()
{
    if (mulBaselineMark == 0) return 0;
    for (CCatalog* catalog : mCatalogs) {
        if (catalog->GetBookmarkID() >= mulBaselineMark) continue;
        for (CCatalogItem* item : catalog->GetItems())
            if (mLiveItems.count(item) && item->HasSound() && !item->mucIsStreamed) DownloadItemSound(*item);
    }
    return 0;
}

// --- Items ---

CCatalogItem* CCatalogManager::FindItem(std::string_view itemID)
{
    const SNameHash id = HashKey(itemID);
    CCatalogItem** found = mItemHash.FindHashed(id.primary, id.secondary);
    return found ? *found : nullptr;
}

CCatalogItem* CCatalogManager::FindItemToPlay(const std::string& itemID)
{
    CCatalogItem* item = FindItem(itemID);
    if (item || itemID.empty()) return item;
    std::string key(itemID);
    NormalizeKey(key);
    if (!key.empty() && mMissingItemsNamed.insert(key).second)
        Log(kLogWarning, "CatalogMgr: No loaded catalog holds the item \"%s\"; it plays nothing.",
            host::CShownText(key).c_str());
    return nullptr;
}

int32_t CCatalogManager::GetItemText(const std::string& itemID, std::string& text)
{
    text.clear();
    const std::string* found = FindItemText(itemID);
    if (!found) return 1;
    text = *found;
    return 0;
}

namespace {
// Made with the program rather than at its first use in play.
const std::string kNoItemText;
}  // namespace

const std::string* CCatalogManager::FindItemText(const std::string& itemID)
{
    const std::string& kNoText = kNoItemText;
    const CCatalogItem* item = FindItem(itemID);
    if (!item) return nullptr;
    return item->mbHasText ? &item->mText : &kNoText;
}

int32_t CCatalogManager::ActivateItemByID(const std::string& itemID, int32_t& playId, CActor* actor,
                                          const std::string& talkingHead)
{
    playId = 0;
    CCatalogItem* item = FindItem(itemID);
    if (!item) return 1;
    ActivateItem(*item, playId, actor, talkingHead.c_str());
    return 0;
}

int32_t CCatalogManager::ActivateRandomItemFrom(const std::vector<std::string>& itemIDs, int32_t& playId,
                                                CActor* actor, const std::string& talkingHead)
{
    playId = 0;
    if (itemIDs.empty()) return 1;
    CRandom* random = GetRandom();
    if (!random) return 1;
    const size_t index = (random->Next() & 0x7FFFFFFFu) % itemIDs.size();
    return ActivateItemByID(itemIDs[index], playId, actor, talkingHead);
}

void CCatalogManager::ActivateItem(CCatalogItem& item, int32_t& playId, CActor* actor, const char* talkingHead)
{
    playId = 0;
    mbDialogAllowed = false;
    PlayItem(item, playId, actor, talkingHead);
    if (playId != kQueuedPlayID) SendDialogStart(item, actor, talkingHead);
}

void CCatalogManager::PlayItem(CCatalogItem& item, int32_t& playId, CActor* actor, const char* talkingHead)
{
    playId = 0;
    if (!item.HasSound()) return;
    if (mpQueuedPlaying && item.mucIsQueueable) {
        CGameClock* clock = GetGameClock();
        mQueue.push_back({&item, actor, clock ? clock->GetGameTime() : 0.0f, talkingHead});
        mbQueueNeedsSorting = true;
        playId = kQueuedPlayID;
        return;
    }
    const float volume = GetItemVolume(item);
    const bool prepareOnly = item.mucIsPauseable && mbPaused;
    CResourceManager* resources = GetResourceManager();
    if (!item.mucIsStreamed) {
        C3DSoundManager* sounds = GetSoundManager();
        if (!resources || !sounds) return;
        SBusy busy(*this);
        const SItemSound fetched(*resources, item, !mbSoundAvailable);
        if (fetched.Missing()) ReportUnreadableSound(item);
        if (fetched.Missing()) return;
        CSound* sound = fetched.sound;
        int32_t result = 1;
        if (prepareOnly) {
            result = sound ? sounds->LoadSample(sound, playId, item.mulLoopCount, item.mulPriority, volume, item.mfBalance)
                           : mbSoundAvailable ? sounds->LoadSampleByName(item.mSoundResID.c_str(), playId,
                                                                         item.mulLoopCount, item.mulPriority, volume,
                                                                         item.mfBalance)
                                              : 1;
        } else {
            const bool ducked = item.mucVolumeCategory == kCatalogCategoryDialog && Duck();
            mpStartingItem = &item;
            if (sound) {
                result = sounds->PlaySample(sound, playId, item.mulLoopCount, item.mulPriority, volume, item.mfBalance);
            } else if (mbSoundAvailable) {
                result = sounds->PlaySampleByName(item.mSoundResID.c_str(), playId, item.mulLoopCount,
                                                  item.mulPriority, volume, item.mfBalance);
                if (result == 0) ApplyPitch(item, playId);
            }
            mpStartingItem = nullptr;
            if (result != 0 && ducked) Unduck();
        }
        if (result != 0) {
            playId = 0;
            return;
        }
        mPlaying[playId] = &item;
    } else {
        CStreamManager* streams = GetStreamManager();
        if (!resources || !streams) return;
        int32_t result = 0;
        {
            SBusy busy(*this);
            StopStreamItem();
            mpStreamItem = &item;
            if (prepareOnly) {
                result = streams->LoadStream(item.mSoundResID.c_str(), kDialogChannel, item.mulLoopCount, volume);
            } else {
                const bool ducked = item.mucVolumeCategory == kCatalogCategoryDialog && Duck();
                result = streams->PlayStream(item.mSoundResID.c_str(), kDialogChannel, item.mulLoopCount, volume);
                if (result != 0 && ducked) Unduck();
            }
        }
        if (result != 0) {
            if (mpStreamItem == &item) mpStreamItem = nullptr;
            Log(kLogWarning, "CatalogMgr: Could not load/play streamed item \"%s\". (Stream = \"%s\", Err = %d)",
                host::CShownText(item.mItemID).c_str(), host::CShownText(item.mSoundResID).c_str(), result);
            return;
        }
    }
    if (item.mucIsQueueable) mpQueuedPlaying = &item;
    mbDialogAllowed = true;
}

bool CCatalogManager::MaskRefuses(const CCatalogItem& item) const
{
    return (mulSoundItemMask & item.mucVolumeCategory) != 0;
}

int32_t CCatalogManager::PlaySoundItem(const std::string& itemID, int32_t& playId, const float* source,
                                       const float* listener, CActor* actor, float nearRadius, float nearFactor)
{
    return PlayPositionedItem(itemID, playId, source, listener, nullptr, actor, nearRadius, nearFactor);
}

int32_t CCatalogManager::PlaySoundItemEx(const std::string& itemID, int32_t& playId, const float* source,
                                         const float* listener, const float (*axes)[4], CActor* actor,
                                         float nearRadius, float nearFactor)
{
    return PlayPositionedItem(itemID, playId, source, listener, axes, actor, nearRadius, nearFactor);
}

// Positioned and attached plays take neither queueable nor streamed items:
// such an item is refused with the warning of its kind.
bool CCatalogManager::RefusesQueuedOrStreamed(const CCatalogItem& item, const char* queueable, const char* streamed)
{
    if (!item.mucIsQueueable && !item.mucIsStreamed) return false;
    Log(kLogWarning, item.mucIsQueueable ? queueable : streamed, host::CShownText(item.mItemID).c_str(),
        host::CShownText(item.mSoundResID).c_str());
    return true;
}

int32_t CCatalogManager::PlayPositionedItem(const std::string& itemID, int32_t& playId, const float* source,
                                            const float* listener, const float (*axes)[4], CActor* actor,
                                            float nearRadius, float nearFactor)
{
    playId = 0;
    mbDialogAllowed = false;
    CCatalogItem* found = FindItemToPlay(itemID);
    if (!found) return 1;
    CCatalogItem& item = *found;
    if (!item.HasSound() || MaskRefuses(item)) return 0;
    if (RefusesQueuedOrStreamed(item, "CatalogMgr: Attenuated sounds may not be queueable. (Item = \"%s\", Sound = \"%s\")",
                                "CatalogMgr: Attenuated sounds may not be streamed. (Item = \"%s\", Sound = \"%s\")"))
        return 1;
    CResourceManager* resources = GetResourceManager();
    C3DSoundManager* sounds = GetSoundManager();
    if (!resources || !sounds) return 0;
    const float volume = GetItemVolume(item);
    int32_t result = 1;
    {
        SBusy busy(*this);
        const SItemSound fetched(*resources, item, !mbSoundAvailable);
        if (fetched.Missing()) ReportUnreadableSound(item);
        if (fetched.Missing()) return 0;
        CSound* sound = fetched.sound;
        const char* name = item.mSoundResID.c_str();
        const uint32_t loops = item.mulLoopCount;
        const uint32_t priority = item.mulPriority;
        if (item.mucIsPauseable && mbPaused) {
            if (sound)
                result = axes ? sounds->LoadSamplePositioned(sound, playId, loops, priority, source, listener, axes,
                                                             volume, nearRadius, nearFactor)
                              : sounds->LoadSampleAttenuated(sound, playId, loops, priority, source, listener, volume,
                                                             nearRadius, nearFactor);
            else if (mbSoundAvailable)
                result = axes ? sounds->LoadSampleByNamePositioned(name, playId, loops, priority, source, listener,
                                                                   axes, volume, nearRadius, nearFactor)
                              : sounds->LoadSampleByNameAttenuated(name, playId, loops, priority, source, listener,
                                                                   volume, nearRadius, nearFactor);
        } else {
            mpStartingItem = &item;
            if (sound)
                result = axes ? sounds->PlaySamplePositioned(sound, playId, loops, priority, source, listener, axes,
                                                             volume, nearRadius, nearFactor)
                              : sounds->PlaySampleAttenuated(sound, playId, loops, priority, source, listener, volume,
                                                             nearRadius, nearFactor);
            else if (mbSoundAvailable)
                result = axes ? sounds->PlaySampleByNamePositioned(name, playId, loops, priority, source, listener,
                                                                   axes, volume, nearRadius, nearFactor)
                              : sounds->PlaySampleByNameAttenuated(name, playId, loops, priority, source, listener,
                                                                   volume, nearRadius, nearFactor);
            mpStartingItem = nullptr;
            if (result == 0) ApplyPitch(item, playId);
        }
    }
    if (result == 0) {
        mPlaying[playId] = &item;
        mbDialogAllowed = true;
    } else {
        playId = 0;
        if (result == kSoundInaudible) mbDialogAllowed = true;
    }
    SendDialogStart(item, actor, "");
    return 0;
}

int32_t CCatalogManager::AttachSoundItem(const std::string& itemID, CActor* actor, int32_t& playId, float distance)
{
    playId = 0;
    CCatalogItem* found = FindItemToPlay(itemID);
    if (!found) return 1;
    CCatalogItem& item = *found;
    if (!item.HasSound() || MaskRefuses(item)) return 0;
    if (RefusesQueuedOrStreamed(item, "CatalogMgr: 3D sounds may not be queueable. (Item = \"%s\", Sound = \"%s\")",
                                "CatalogMgr: 3D sounds may not be streamed. (Item = \"%s\", Sound = \"%s\")"))
        return 1;
    CResourceManager* resources = GetResourceManager();
    C3DSoundManager* sounds = GetSoundManager();
    if (!resources || !sounds) return 0;
    const float volume = GetItemVolume(item);
    int32_t result = 1;
    {
        SBusy busy(*this);
        const SItemSound fetched(*resources, item, !mbSoundAvailable);
        if (fetched.Missing()) ReportUnreadableSound(item);
        CSound* sound = fetched.sound;
        result = fetched.result;
        if (sound || mbSoundAvailable) {
            CGameObject* object = actor;
            const char* name = item.mSoundResID.c_str();
            const bool prepareOnly =
                (item.mucIsPauseable && mbPaused) || (actor && (!actor->IsEnabled() || actor->IsHidden()));
            if (prepareOnly) {
                result = sound ? sounds->LoadSample3D(sound, playId, object, item.mulLoopCount, item.mulPriority,
                                                      volume, distance, kAttachedFalloff, distance, kAttachedFalloff)
                               : sounds->LoadSample3DByName(name, playId, object, item.mulLoopCount, item.mulPriority,
                                                            volume, distance, kAttachedFalloff, distance,
                                                            kAttachedFalloff);
            } else {
                mpStartingItem = &item;
                result = sound ? sounds->PlaySample3D(sound, playId, object, item.mulLoopCount, item.mulPriority,
                                                      volume, distance, kAttachedFalloff, distance, kAttachedFalloff)
                               : sounds->PlaySample3DByName(name, playId, object, item.mulLoopCount, item.mulPriority,
                                                            volume, distance, kAttachedFalloff, distance,
                                                            kAttachedFalloff);
                mpStartingItem = nullptr;
                if (result == 0 && !sound) ApplyPitch(item, playId);
            }
        } else if (result == 0) {
            result = 1;
        }
    }
    if (result != 0) {
        playId = 0;
        Log(kLogWarning, "CatalogMgr: Could not load/play 3D-sound item \"%s\". (Sound = \"%s\", Err = %d)",
            host::CShownText(item.mItemID).c_str(), host::CShownText(item.mSoundResID).c_str(), result);
        return 0;
    }
    mPlaying[playId] = &item;
    return 0;
}

int32_t CCatalogManager::StopSoundItem(int32_t playId)
{
    if (C3DSoundManager* sounds = GetSoundManager()) sounds->StopSample(playId);
    return 0;
}

void CCatalogManager::ApplyPitch(const CCatalogItem& item, int32_t playId)
{
    float pitch = 1.0f;
    if (item.mucPitchSlot != kNoPitchSlot && item.mucPitchSlot < mPitchRanges.size()) {
        const SPitchRange& range = mPitchRanges[item.mucPitchSlot];
        pitch = range.fLow;
        if (range.fLow != range.fHigh) {
            if (CRandom* random = GetRandom())
                pitch = range.fLow + random->NextUnit() * (range.fHigh - range.fLow);
        }
    }
    if (mpSoundMgr) mpSoundMgr->SetSamplePitch(playId, pitch);
}

void CCatalogManager::StopAllItems()
{
    mQueue.clear();
    mbQueueNeedsSorting = false;
    {
        SBusy busy(*this);
        if (C3DSoundManager* sounds = GetSoundManager()) {
            std::vector<int32_t> playing;
            playing.reserve(mPlaying.size());
            for (const auto& entry : mPlaying) playing.push_back(entry.first);
            for (int32_t playId : playing) sounds->StopSample(playId);
        }
        mPlaying.clear();
    }
    StopStreamItem();
    if (mpDialogItem) SendDialogEnd(*mpDialogItem);
    mDeferredStream.clear();
    mDeferredSound.clear();
    ClearItemFields();
    Unduck();
    mpActiveTable = mNormal;
    mulSoundItemMask = 0;
}

void CCatalogManager::StopStreamItem()
{
    if (!mpStreamItem) return;
    CCatalogItem* item = mpStreamItem;
    if (CStreamManager* streams = mpStreamMgr) {
        SBusy busy(*this);
        streams->StopStream(kDialogChannel);
    }
    // The stop's end event has normally cleared these already.
    if (mpQueuedPlaying == item) mpQueuedPlaying = nullptr;
    mpStreamItem = nullptr;
}

void CCatalogManager::ClearItemFields()
{
    mpStartingItem = nullptr;
    mpStreamItem = nullptr;
    mpQueuedPlaying = nullptr;
    ClearDialog();
}

void CCatalogManager::ClearDialog()
{
    mpDialogItem = nullptr;
    mpDialogActor = nullptr;
    mTalkingHead[0] = '\0';
}

// --- Volumes ---

float CCatalogManager::GetItemVolume(const CCatalogItem& item) const
{
    const float scale = item.mucVolumeCategory < kCatalogCategoryCount ? mpActiveTable[item.mucVolumeCategory] : 1.0f;
    return item.mfVolume * scale;
}

int32_t CCatalogManager::SetCategoryVolume(uint8_t category, float volume)
{
    if (category >= kCatalogCategoryCount) return 1;
    if (!(volume >= 0.0f)) volume = 0.0f;
    if (volume > 1.0f) volume = 1.0f;
    mNormal[category] = volume;
    mDucked[category] = category == kCatalogCategoryDialog ? volume : volume * mfDuckFactor;
    return 0;
}

void CCatalogManager::SelectVolumeTable(uint8_t flag) { mpActiveTable = flag == 1 ? mMuted : mNormal; }

bool CCatalogManager::SetDuckFactor(float factor)
{
    if (!std::isfinite(factor) || factor < 0.0f || factor > 1.0f) return false;
    mfDuckFactor = factor;
    return true;
}

bool CCatalogManager::Duck()
{
    if (mpActiveTable != mNormal) return false;
    mpActiveTable = mDucked;
    if (CStreamManager* streams = GetStreamManager()) streams->SetStreamVolume(kMusicChannel, mDucked[kCatalogCategoryMusic]);
    return true;
}

void CCatalogManager::Unduck()
{
    if (mpActiveTable != mDucked) return;
    mpActiveTable = mNormal;
    if (CStreamManager* streams = GetStreamManager()) streams->SetStreamVolume(kMusicChannel, mNormal[kCatalogCategoryMusic]);
}

// --- Dialogue ---

void CCatalogManager::SetTalkingHead(const char* name)
{
    // Cut to the field: 31 characters and the terminating zero.
    const size_t length = strnlen(name, kTalkingHeadSize - 1);
    std::memcpy(mTalkingHead, name, length);
    mTalkingHead[length] = '\0';
}

// The dialogue event a sending fills, emptied: the manager's kept one (its
// texts' storage kept from line to line), or one of its own for a sending
// made from inside a sink's call while the kept one is out.
CDialogEvent& CCatalogManager::EmptiedDialog(CKeptObject<CDialogEvent>::CLoan& loan)
{
    CDialogEvent& event = loan.Object();
    event.mucKind = 0;
    event.mpActor = nullptr;
    event.mText.clear();
    event.mTalkingHead.clear();
    return event;
}

void CCatalogManager::SendDialogStart(CCatalogItem& item, CActor* actor, const char* talkingHead)
{
    if (!mbDialogAllowed) return;
    if (!actor && talkingHead[0] == '\0') return;
    CKeptObject<CDialogEvent>::CLoan loan(mKeptDialog);
    CDialogEvent& event = EmptiedDialog(loan);
    event.mucKind = CDialogEvent::kStarted;
    event.mpActor = actor;
    if (item.mbHasText) event.mText = item.mText;
    event.mTalkingHead = talkingHead;
    mpDialogItem = &item;
    mpDialogActor = actor;
    SetTalkingHead(talkingHead);
    SendDialog(event);
}

void CCatalogManager::SendDialogEnd(const CCatalogItem& item)
{
    if (mpDialogItem != &item) return;
    CKeptObject<CDialogEvent>::CLoan loan(mKeptDialog);
    CDialogEvent& event = EmptiedDialog(loan);
    event.mucKind = CDialogEvent::kEnded;
    event.mpActor = mpDialogActor;
    event.mTalkingHead = mTalkingHead;
    ClearDialog();
    SendDialog(event);
}

void CCatalogManager::KeepRoomFor(const CCatalog& catalog)
{
    size_t longestID = 0, longestText = 0;
    for (const CCatalogItem* item : catalog.GetItems()) {
        longestID = std::max(longestID, item->mItemID.size());
        if (item->mbHasText) longestText = std::max(longestText, item->mText.size());
    }
    mEndedItemID.Reserve(longestID);
    mStoppedStreamID.Reserve(longestID);
    if (CDialogEvent* dialog = mKeptDialog.IfFree()) {
        dialog->mText.reserve(longestText);
        dialog->mTalkingHead.reserve(kTalkingHeadSize);
    }
}

void CCatalogManager::SendDialog(CDialogEvent& event)
{
    CDialogEventSource::SendEvent(event);
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (!database) return;
    for (uint32_t index = 0; index < 2; ++index)
        if (auto* sink = dynamic_cast<CDialogEventSink*>(database->GetPlayer(index)))
            sink->HandleEvent(event, static_cast<CDialogEventSource*>(this));
}

void CCatalogManager::SendSoundNotice(CSoundEvent* sound, CStreamEvent* stream, std::string_view itemID)
{
    CCatalogMgrSoundEvent event;
    event.mpSoundEvent = sound;
    event.mpStreamEvent = stream;
    event.mItemID = itemID;
    CCatalogMgrSoundEventSource::SendEvent(event);
}

// --- Sinks ---

bool CCatalogManager::HandleEvent(CSoundEvent& event, CEventSink<CSoundEvent>::SourceType*)
{
    if (mpStartingItem && event.mucKind == kSoundEventPlaying) {
        const CCatalogItem& item = *mpStartingItem;
        if (mbPaused && item.mucIsPauseable)
            mDeferredSound.push_back({event.mlPlayID, event.mucKind, item.mItemID});
        else
            SendSoundNotice(&event, nullptr, item.mItemID);
        return true;
    }
    auto found = mPlaying.find(event.mlPlayID);
    if (found == mPlaying.end()) return true;
    CCatalogItem* item = found->second;
    const bool ended = event.mucKind == kSoundEventStopped;
    if (ended) mPlaying.erase(found);
    if (mbPaused && item->mucIsPauseable && (event.mucKind == kSoundEventPlaying || ended)) {
        mDeferredSound.push_back({event.mlPlayID, event.mucKind, item->mItemID});
    } else {
        // A listener may unload the item's catalog: its ID goes first.
        CKeptList<char>::CLoan loan(mEndedItemID);
        std::vector<char>& itemID = loan.List();
        if (ended) itemID.assign(item->mItemID.begin(), item->mItemID.end());
        SendSoundNotice(&event, nullptr,
                        ended ? std::string_view(itemID.data(), itemID.size()) : std::string_view(item->mItemID));
        if (ended && !mLiveItems.count(item)) return true;
    }
    if (!ended) return true;
    if (item->mucVolumeCategory == kCatalogCategoryDialog) Unduck();
    SendDialogEnd(*item);
    if (mpQueuedPlaying && mpQueuedPlaying != item) return true;
    mpQueuedPlaying = nullptr;
    if (!mbBusy) DrainQueue();
    return true;
}

bool CCatalogManager::HandleEvent(CStreamEvent& event, CEventSink<CStreamEvent>::SourceType*)
{
    if (event.mlChannel != static_cast<int32_t>(kDialogChannel) || !mpStreamItem) return true;
    CCatalogItem* item = mpStreamItem;
    const bool defer = mbPaused && item->mucIsPauseable;
    if (event.mucKind == kSoundEventPlaying) {
        if (defer)
            mDeferredStream.push_back({event.mlChannel, event.mucKind, item->mItemID});
        else
            SendSoundNotice(nullptr, &event, item->mItemID);
        return true;
    }
    if (event.mucKind != kSoundEventStopped) {
        SendSoundNotice(nullptr, &event, item->mItemID);
        return true;
    }
    mpStreamItem = nullptr;
    // Listeners may unload the item's catalog: what is needed of it is
    // taken first (into kept storage).
    CKeptList<char>::CLoan loan(mStoppedStreamID);
    std::vector<char>& keptID = loan.List();
    keptID.assign(item->mItemID.begin(), item->mItemID.end());
    const std::string_view itemID(keptID.data(), keptID.size());
    const bool wasQueued = mpQueuedPlaying == item;
    if (item->mucVolumeCategory == kCatalogCategoryDialog) Unduck();
    SendDialogEnd(*item);
    if (defer)
        mDeferredStream.push_back({event.mlChannel, event.mucKind, std::string(itemID)});
    else
        SendSoundNotice(nullptr, &event, itemID);
    if (mpQueuedPlaying && !wasQueued && mpQueuedPlaying != item && !mpQueuedPlaying->mucIsStreamed) return true;
    mpQueuedPlaying = nullptr;
    if (!mbBusy) DrainQueue();
    return true;
}

bool CCatalogManager::HandleEvent(CPauseEvent& event, CEventSink<CPauseEvent>::SourceType*)
{
    mbPaused = event.paused != 0;
    if (!mbPaused) {
        std::vector<SDeferredNotice> streams;
        std::vector<SDeferredNotice> sounds;
        streams.swap(mDeferredStream);
        sounds.swap(mDeferredSound);
        for (SDeferredNotice& notice : streams) {
            CStreamEvent record{notice.lID, notice.ucKind};
            SendSoundNotice(nullptr, &record, notice.itemID);
        }
        for (SDeferredNotice& notice : sounds) {
            CSoundEvent record{notice.lID, notice.ucKind};
            SendSoundNotice(&record, nullptr, notice.itemID);
        }
        // The vectors keep their reserved room.
        streams.clear();
        sounds.clear();
        if (mDeferredStream.empty()) mDeferredStream.swap(streams);
        if (mDeferredSound.empty()) mDeferredSound.swap(sounds);
    }
    if (C3DSoundManager* samples = GetSoundManager()) {
        std::vector<int32_t> pauseable;
        for (const auto& [playId, item] : mPlaying)
            if (item->mucIsPauseable) pauseable.push_back(playId);
        for (int32_t playId : pauseable) {
            if (mbPaused)
                samples->PauseSample(playId);
            else
                samples->ResumeSample(playId);
        }
    }
    if (mpStreamItem && mpStreamItem->mucIsPauseable) {
        if (CStreamManager* streams = GetStreamManager()) {
            if (mbPaused)
                streams->PauseStream(kDialogChannel);
            else
                streams->ResumeStream(kDialogChannel);
        }
    }
    return true;
}

bool CCatalogManager::HandleEvent(CGOBLifecycleEvent& event, CEventSink<CGOBLifecycleEvent>::SourceType*)
{
    if (event.ucKind != CGOBLifecycleEvent::kDestroyed || !event.pObject) return true;
    CGameObject* object = event.pObject;
    if (mpDialogActor && static_cast<CGameObject*>(mpDialogActor) == object && mpDialogItem) {
        if (mpDialogItem->mucVolumeCategory == kCatalogCategoryDialog) Unduck();
        SendDialogEnd(*mpDialogItem);
    }
    mQueue.remove_if([object](const SQueueEntry& entry) {
        return entry.pActor && static_cast<CGameObject*>(entry.pActor) == object;
    });
    return true;
}

void CCatalogManager::DrainQueue()
{
    while (!mQueue.empty()) {
        if (mbQueueNeedsSorting) {
            // list::sort keeps the arrival order among equal priorities.
            mQueue.sort([](const SQueueEntry& a, const SQueueEntry& b) {
                return a.pItem->mulPriority > b.pItem->mulPriority;
            });
            mbQueueNeedsSorting = false;
        }
        SQueueEntry entry = std::move(mQueue.front());
        mQueue.pop_front();
        if (entry.pItem->mfPlayTimeout != 0.0f) {
            CGameClock* clock = GetGameClock();
            if (clock && clock->GetGameTime() - entry.fTime > entry.pItem->mfPlayTimeout) continue;
        }
        int32_t playId = 0;
        ActivateItem(*entry.pItem, playId, entry.pActor, entry.talkingHead.c_str());
        if (mpQueuedPlaying) break;
    }
}
