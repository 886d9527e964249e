#include "storage/BinPackage.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <functional>
#include <string_view>
#include <utility>

#include "core/Utilities.h"
#include "storage/NameWords.h"
#include "storage/SubStorage.h"
#include "storage/WindowPool.h"

namespace {

constexpr uint32_t kModeCreate = kOpenWrite;                            // 1
constexpr uint32_t kModeReadWrite = kOpenMustExist;                     // 2
constexpr uint32_t kModeReadOnly = kOpenMustExist | kOpenReadOnly;      // 6
// Magic and header as the space use counts them, whatever the version.
constexpr uint32_t kHeaderBytesForSpaceUse = 47;

struct SRecord {
    uint32_t offset = 0;
    uint32_t length = 0;
    uint32_t block = 0;
    uint32_t tag = 0;
    uint16_t field = 0;  // version-3 records only
};

// In line: lookups and reading the index decode one record per entry.
[[gnu::always_inline]] inline SRecord DecodeRecord(const uint8_t* bytes, uint8_t kind)
{
    SRecord record;
    record.offset = GetLe32(bytes);
    record.length = GetLe32(bytes + 4);
    switch (kind) {
    case kPackIndexBlock:
        record.block = GetLe32(bytes + 8);
        record.tag = GetLe32(bytes + 12);
        break;
    case kPackIndexV3:
        record.field = GetLe16(bytes + 8);
        record.tag = GetLe32(bytes + 10);
        break;
    default:
        record.tag = GetLe32(bytes + 8);
        break;
    }
    return record;
}

// The record in its on-file form; answers its size.
uint32_t EncodeRecord(const SRecord& record, uint8_t kind, uint8_t* bytes)
{
    PutLe32(bytes, record.offset);
    PutLe32(bytes + 4, record.length);
    switch (kind) {
    case kPackIndexBlock:
        PutLe32(bytes + 8, record.block);
        PutLe32(bytes + 12, record.tag);
        break;
    case kPackIndexV3:
        PutLe16(bytes + 8, record.field);
        PutLe32(bytes + 10, record.tag);
        break;
    default:
        PutLe32(bytes + 8, record.tag);
        break;
    }
    return PackRecordSize(kind);
}

// Reads exactly count bytes: a short read is a failure, not fewer bytes.
int32_t ReadExact(CStorage& storage, void* buffer, uint32_t count)
{
    uint32_t delivered = count;
    const int32_t result = storage.Read(buffer, delivered);
    if (result != kStorageOK) return result;
    return delivered == count ? kStorageOK : kStorageFailed;
}

// The magic text with its NUL, then the byte that follows it (not
// examined). Read as a block: a file that is no pack is not read up to its
// first NUL, wherever that lies.
bool ReadMagic(CStorage& storage, const char* text, size_t textSize)
{
    char bytes[64];
    const uint32_t count = static_cast<uint32_t>(textSize + 1);
    if (count > sizeof bytes || ReadExact(storage, bytes, count) != kStorageOK) return false;
    return std::memcmp(bytes, text, textSize) == 0;
}

int32_t WriteMagic(CStorage& storage, const char* text, size_t textSize)
{
    int32_t result = storage.Write(text, static_cast<uint32_t>(textSize));
    if (result != kStorageOK) return result;
    const uint8_t end = kPackMagicEnd;
    return storage.Write(&end, 1);
}

// Blocks that n bytes need; below a block size of 2 every byte is a block.
uint64_t BlocksFor(uint64_t n, uint32_t blockSize)
{
    if (blockSize < 2) return n;
    return (n + blockSize - 1) / blockSize;
}

}  // namespace

// The index: records by item name, one probe a lookup. The index bytes read
// from the file are kept as they are and are the entries: a table slot holds
// part of an entry's hash, its name's length and where its length byte lies,
// so a lookup reads one slot and then one place in the bytes, name and record
// together. Reading an index is one pass over the bytes, each name hashed and
// placed while it is still in the cache, and costs two allocations whatever
// its size. An entry's place in the index is where it lies: a dead entry (a
// removed one, or one whose name a later entry took) is marked in its own
// length byte, and a renamed entry, whose new name may not fit, is written
// after the file's bytes with the place it keeps.
class CBinPackage::CIndex {
public:
    static constexpr size_t kNone = SIZE_MAX;  // no entry

    // expected: the entries the table is sized for.
    CIndex(uint8_t kind, uint32_t expected) : m_kind(kind), m_recordSize(PackRecordSize(kind))
    {
        MakeSlots(SlotsFor(std::max<uint32_t>(expected, 8)));
    }

    // Reads count entries at the storage's position, never asking it for
    // more than `available` bytes in all (the rest of the file: a reader
    // past the end would fail where the entries did not), in large reads
    // straight into the bytes kept. expectedBytes: the index's size as the
    // header gives it, which only sizes the first allocation. Fails (false)
    // on a read that fails or comes short, an empty name, or an item that
    // does not lie inside the file.
    bool Read(CStorage& storage, uint32_t count, uint32_t available, uint32_t expectedBytes, uint32_t fileSize)
    {
        const uint32_t recordSize = m_recordSize;
        const uint64_t most = uint64_t(count) * (1 + 255 + recordSize);
        Reserve(static_cast<uint32_t>(std::min<uint64_t>({available, expectedBytes, most})), 0);
        uint32_t filled = 0, left = available;
        auto have = [&](uint64_t needed) {
            while (filled < needed) {
                // Only an index longer than its header says outgrows the room.
                if (filled == m_capacity)
                    Reserve(static_cast<uint32_t>(std::min<uint64_t>(available, std::max<uint64_t>({uint64_t(m_capacity) * 2, needed, kChunk}))), filled);
                uint32_t wanted = std::min({kChunk, left, m_capacity - filled});
                if (wanted == 0) return false;
                const uint32_t asked = wanted;
                if (storage.Read(m_bytes.get() + filled, wanted) != kStorageOK || wanted == 0 || wanted > asked)
                    return false;
                filled += wanted;
                left -= wanted;
            }
            return true;
        };

        // Each entry is hashed as it is read and its slot fetched; it is
        // placed kAhead entries later, in the file's order, so that a large
        // table does not keep the reading waiting on memory.
        constexpr uint32_t kAhead = 16;
        Pending pending[kAhead];
        uint32_t waiting = 0, oldest = 0;
        uint32_t at = 0;
        m_fileEnd = kEmpty;  // every entry met while reading is the file's
        for (uint32_t i = 0; i < count; ++i) {
            if (!have(uint64_t(at) + 1)) return false;
            const uint32_t nameLength = m_bytes[at];
            if (nameLength == 0 || !have(uint64_t(at) + 1 + nameLength + recordSize)) return false;
            const SRecord record = RecordAt(at);
            // An item must lie inside the file: its window reads the file.
            if (uint64_t(record.offset) + record.length > fileSize) return false;
            const std::string_view name = NameAt(at);
            const size_t hash = Hash(name);
            __builtin_prefetch(&m_slots[SlotOf(hash)], 1);
            const Pending entry{hash, at, static_cast<uint32_t>(name.size())};
            if (waiting < kAhead) {
                pending[waiting++] = entry;
            } else {
                Settle(pending[oldest]);
                pending[oldest] = entry;
                oldest = (oldest + 1) % kAhead;
            }
            at += 1 + nameLength + recordSize;
        }
        for (uint32_t k = 0; k < waiting; ++k) Settle(pending[(oldest + k) % kAhead]);
        m_fileEnd = m_size = at;
        return true;
    }

    // The entry under a name in normal form, or kNone.
    size_t Find(std::string_view name) const { return Lookup(name, Hash(name)); }

    // Looks a name up as it was asked: normalised and hashed in one pass.
    // Answers use(normal form, entry or kNone).
    // A name that fits the stack is normalised there; a longer one (blanks
    // around a name may make it so) takes CNormalizedName's own room.
    template <typename Use>
    [[gnu::always_inline]] auto Ask(std::string_view asked, Use&& use) const
    {
        uint64_t h = 0;
        if (asked.size() <= kAskRoom) [[likely]] {
            // The entry is compared with the words of the normal form as they
            // were made, not with the room read back: a read across two of
            // the room's overlapping writes would wait for both to reach the
            // cache.
            uint64_t words[kAskRoom / 8];
            size_t made = 0;
            auto mix = [&h, &words, &made](uint64_t word) {
                h = MixNameWord(h, word);
                words[made++] = word;
            };
            char room[kAskRoom];
            const std::string_view key(room, name_words::NormalizeWords(asked, '\\', room, mix));
            const size_t slot = FindSlot(key, FinishNameHash(h, key.size()),
                                         [&](const char* stored) { return SameAsWords(stored, key.size(), words); });
            return use(key, slot == kNone ? kNone : m_slots[slot].at);
        }
        auto mix = [&h](uint64_t word) { h = MixNameWord(h, word); };
        const CNormalizedName key(asked, '\\', mix);
        return use(key.View(), Lookup(key.View(), FinishNameHash(h, key.View().size())));
    }

    [[gnu::always_inline]] SRecord RecordAt(size_t at) const { return DecodeRecord(&m_bytes[at + 1 + m_bytes[at]], m_kind); }

    bool Remove(std::string_view name, SRecord& removed)
    {
        const size_t slot = FindSlot(name, Hash(name));
        if (slot == kNone) return false;
        removed = RecordAt(m_slots[slot].at);
        Drop(slot);
        return true;
    }

    // An entry already under the new name is replaced; the record keeps its place.
    bool Rename(std::string_view oldName, std::string_view newName)
    {
        const size_t found = FindSlot(oldName, Hash(oldName));
        if (found == kNone) return false;
        if (oldName == newName) return true;
        const size_t newHash = Hash(newName);
        const size_t taken = FindSlot(newName, newHash);
        if (taken != kNone) Drop(taken);
        const uint32_t old = m_slots[found].at;
        Unplace(found);
        const uint32_t place = PlaceOf(old);
        const uint32_t at = Append(place, newName, old);
        Kill(old);
        m_moved[place] = at;
        Place(newHash, static_cast<uint32_t>(newName.size()), at);
        return true;
    }

    uint32_t Count() const { return m_count; }

    // Every entry in index order.
    template <typename F>
    void ForEach(F&& visit) const
    {
        auto moved = m_moved.begin();
        for (uint32_t at = 0; at < m_fileEnd;) {
            const uint32_t nameLength = m_bytes[at];
            if (nameLength != 0) {
                visit(NameAt(at), RecordAt(at));
                at += 1 + nameLength + m_recordSize;
                continue;
            }
            if (moved != m_moved.end() && moved->first == at) {
                visit(NameAt(moved->second), RecordAt(moved->second));
                ++moved;
            }
            at += 1 + m_bytes[at + 1] + m_recordSize;
        }
    }

private:
    static constexpr uint32_t kChunk = 64 * 1024;
    static constexpr size_t kAskRoom = 256;
    static constexpr uint32_t kEmpty = UINT32_MAX;        // a slot never used
    static constexpr uint32_t kRemoved = UINT32_MAX - 1;  // a slot whose entry went
    static constexpr size_t kLongestName = 255;           // a length byte's worth

    // The top of an entry's hash above its name's length, so that most
    // probes need not look further, and where the entry lies.
    struct Slot {
        uint32_t key;
        uint32_t at;
    };
    // An entry read, waiting to be placed.
    struct Pending {
        size_t hash;
        uint32_t at;
        uint32_t size;
    };

    static size_t Hash(std::string_view name) { return HashNameWords(name); }
    static uint32_t KeyOf(size_t hash, size_t size) { return static_cast<uint32_t>(uint64_t(hash) >> 40 << 8 | size); }

    // Slots for n entries: at most two in three in use once read.
    static size_t SlotsFor(uint64_t n) { return static_cast<size_t>(std::max<uint64_t>(16, n + n / 2 + 1)); }
    // The table need not be a power of two: its size follows the entry
    // count, not the next doubling.
    size_t SlotOf(size_t hash) const { return static_cast<size_t>((uint64_t(static_cast<uint32_t>(hash)) * m_slotCount) >> 32); }
    size_t Next(size_t slot) const { return ++slot == m_slotCount ? 0 : slot; }

    void MakeSlots(size_t count)
    {
        m_slots = std::make_unique_for_overwrite<Slot[]>(count);
        std::memset(m_slots.get(), 0xFF, count * sizeof(Slot));  // every slot kEmpty
        m_slotCount = count;
        m_removedSlots = 0;
    }

    // Room for at least `capacity` bytes, the first `kept` of them kept.
    void Reserve(uint32_t capacity, uint32_t kept)
    {
        if (capacity <= m_capacity) return;
        auto bytes = std::make_unique_for_overwrite<uint8_t[]>(capacity);
        if (kept) std::memcpy(bytes.get(), m_bytes.get(), kept);
        m_bytes = std::move(bytes);
        m_capacity = capacity;
    }

    // A renamed entry after the file's bytes: the place it keeps, then the
    // entry as the file would hold it, with the record of the entry at `from`.
    uint32_t Append(uint32_t place, std::string_view name, uint32_t from)
    {
        const uint64_t needed = uint64_t(m_size) + 4 + 1 + name.size() + 1 + m_recordSize;
        if (needed >= kRemoved) throw std::bad_alloc();
        if (needed > m_capacity)
            Reserve(static_cast<uint32_t>(std::max<uint64_t>(needed, std::min<uint64_t>(uint64_t(m_capacity) * 2, kRemoved - 1))), m_size);
        uint8_t* entry = &m_bytes[m_size];
        std::memcpy(entry, &place, 4);
        entry[4] = static_cast<uint8_t>(name.size() + 1);
        std::memcpy(entry + 5, name.data(), name.size());
        entry[5 + name.size()] = 0;
        std::memcpy(entry + 6 + name.size(), &m_bytes[from + 1 + m_bytes[from]], m_recordSize);
        const uint32_t at = m_size + 4;
        m_size = static_cast<uint32_t>(needed);
        return at;
    }

    // The place in index order of the entry at `at`.
    uint32_t PlaceOf(uint32_t at) const
    {
        if (at < m_fileEnd) return at;
        uint32_t place;
        std::memcpy(&place, &m_bytes[at - 4], 4);
        return place;
    }

    // The entry is gone from the index order. One read from the file keeps
    // its length past the mark, where its name began.
    void Kill(uint32_t at)
    {
        if (at >= m_fileEnd) {
            m_moved.erase(PlaceOf(at));
            return;
        }
        m_bytes[at + 1] = m_bytes[at];
        m_bytes[at] = 0;
    }

    // The name ends at its NUL, or with its length.
    std::string_view NameAt(uint32_t at) const
    {
        const uint32_t nameLength = m_bytes[at];
        const char* name = reinterpret_cast<const char*>(&m_bytes[at + 1]);
        const void* nul = std::memchr(name, 0, nameLength);
        return std::string_view(name, nul ? static_cast<const char*>(nul) - name : nameLength);
    }

    // The slot of the entry under a name, or kNone. same(stored name)
    // compares a name of the same length and hash with the one looked for.
    template <typename Same>
    [[gnu::always_inline]] size_t FindSlot(std::string_view name, size_t hash, Same&& same) const
    {
        if (name.size() > kLongestName) return kNone;
        const uint32_t key = KeyOf(hash, name.size());
        for (size_t slot = SlotOf(hash);; slot = Next(slot)) {
            const Slot probe = m_slots[slot];
            if (probe.at == kEmpty) return kNone;
            if (probe.key == key && probe.at != kRemoved && same(reinterpret_cast<const char*>(&m_bytes[probe.at + 1])))
                return slot;
        }
    }
    size_t FindSlot(std::string_view name, size_t hash) const
    {
        return FindSlot(name, hash, [name](const char* stored) { return SameNameWords(stored, name); });
    }

    // Whether a stored name equals the normal form of `length` bytes whose
    // words name_words::NormalizeWords handed out. A stored name is followed
    // by at least its record, so eight bytes can be read from its start.
    static bool SameAsWords(const char* stored, size_t length, const uint64_t* words)
    {
        auto load = [stored](size_t at) {
            uint64_t word;
            std::memcpy(&word, stored + at, 8);
            return word;
        };
        uint64_t differ = 0;
        if (length >= 16) {
            size_t i = 0;
            for (; i + 16 <= length; i += 16, words += 2) differ |= (load(i) ^ words[0]) | (load(i + 8) ^ words[1]);
            if (i < length) differ |= (load(length - 16) ^ words[0]) | (load(length - 8) ^ words[1]);
        } else if (length >= 8) {
            differ = load(0) ^ words[0];
            if (length > 8) differ |= load(length - 8) ^ words[1];
        } else if (length > 0) {
            differ = (load(0) ^ words[0]) & ((uint64_t(1) << (8 * length)) - 1);
        }
        return differ == 0;
    }
    size_t Lookup(std::string_view name, size_t hash) const
    {
        const size_t slot = FindSlot(name, hash);
        return slot == kNone ? kNone : m_slots[slot].at;
    }

    // An entry read from the file. Its name may be there already: the new
    // entry takes the older one's slot, and so its record and place, and the
    // older one is dead. The table has room.
    void Settle(const Pending& entry)
    {
        const std::string_view name(reinterpret_cast<const char*>(&m_bytes[entry.at + 1]), entry.size);
        const size_t found = FindSlot(name, entry.hash);
        if (found != kNone) {
            Kill(m_slots[found].at);
            m_slots[found].at = entry.at;
            return;
        }
        ++m_count;
        PlaceIn(entry.hash, entry.size, entry.at);
    }

    void PlaceIn(size_t hash, uint32_t size, uint32_t at)
    {
        size_t slot = SlotOf(hash);
        while (m_slots[slot].at != kEmpty && m_slots[slot].at != kRemoved) slot = Next(slot);
        if (m_slots[slot].at == kRemoved) --m_removedSlots;
        m_slots[slot] = {KeyOf(hash, size), at};
    }

    // A live entry not in the table yet; the table grows when it must.
    void Place(size_t hash, uint32_t size, uint32_t at)
    {
        // At most three slots in four in use, removed ones counted.
        if ((uint64_t(m_count) + m_removedSlots + 1) * 4 > uint64_t(m_slotCount) * 3) Rehash(SlotsFor(uint64_t(m_count + 1) * 2));
        ++m_count;
        PlaceIn(hash, size, at);
    }

    void Unplace(size_t slot)
    {
        m_slots[slot].at = kRemoved;
        ++m_removedSlots;
        --m_count;
    }

    void Drop(size_t slot)
    {
        const uint32_t at = m_slots[slot].at;
        Unplace(slot);
        Kill(at);
    }

    // Places every live entry afresh in `count` slots.
    void Rehash(size_t count)
    {
        const std::unique_ptr<Slot[]> old = std::move(m_slots);
        const size_t oldCount = m_slotCount;
        MakeSlots(count);
        for (size_t i = 0; i < oldCount; ++i) {
            const Slot entry = old[i];
            if (entry.at == kEmpty || entry.at == kRemoved) continue;
            const size_t size = entry.key & 0xFF;
            size_t slot = SlotOf(Hash(std::string_view(reinterpret_cast<const char*>(&m_bytes[entry.at + 1]), size)));
            while (m_slots[slot].at != kEmpty) slot = Next(slot);
            m_slots[slot] = entry;
        }
    }

    const uint8_t m_kind;
    const uint32_t m_recordSize;
    // The index bytes as read, then renamed entries.
    std::unique_ptr<uint8_t[]> m_bytes;
    uint32_t m_capacity = 0;
    uint32_t m_size = 0;     // bytes in use
    uint32_t m_fileEnd = 0;  // where the entries read from the file end
    std::unique_ptr<Slot[]> m_slots;
    size_t m_slotCount = 0;
    uint32_t m_count = 0;
    uint32_t m_removedSlots = 0;
    // Where a renamed entry lies, by the place it keeps.
    std::map<uint32_t, uint32_t> m_moved;
};

CBinPackage::CBinPackage(const std::string& fileName, bool readOnly, bool writableFile)
    : m_name(fileName),
      m_readOnly(readOnly),
      m_writableFile(writableFile),
      m_ownsStorage(true),
      m_pool(std::make_unique<CWindowPool>())
{
}

CBinPackage::CBinPackage(CStorage* storage, bool usePool)
    : m_storage(storage), m_readOnly(true), m_ownsStorage(false)
{
    if (usePool) m_pool = std::make_unique<CWindowPool>();
}

CBinPackage::~CBinPackage()
{
    Close();
    if (m_pool) m_pool->ClosePool();
    m_pool.reset();
    m_index.reset();
    DestroyOwnedStorage();
}

void CBinPackage::DestroyOwnedStorage()
{
    if (!m_ownsStorage) return;
    delete m_storage;
    m_storage = nullptr;
}

// ---------------------------------------------------------------------------
// Opening and the index
// ---------------------------------------------------------------------------

int32_t CBinPackage::Open()
{
    if (m_open) return kStorageOK;
    const int32_t result = OpenFile();
    FillPool();
    if (result != kStorageOK) {
        // Nothing may stay open behind a package that did not open.
        DestroyOwnedStorage();
        return result;
    }
    m_open = true;

    OpenAccessLog(m_name);
    WriteLogText("// Voskar Pack File Log\r\n");
    WriteLogText("// Binary-based pack:  ");
    WriteLogText(m_name);
    WriteLogText("\r\n");
    char line[64];
    std::snprintf(line, sizeof line, "// Items in package:  %i\r\n", m_index ? static_cast<int>(m_index->Count()) : 0);
    WriteLogText(line);
    WriteLogVersion();
    return kStorageOK;
}

int32_t CBinPackage::OpenFile()
{
    if (m_ownsStorage && !m_storage) {
        const uint32_t mode = (m_readOnly && !m_writableFile) ? kModeReadOnly : kModeReadWrite;
        m_storage = CreateStore(m_name, mode);
        if (!m_storage) return kStorageOutOfMemory;
        const int32_t result = m_storage->Open();
        if (result != kStorageOK) {
            DestroyOwnedStorage();
            return result;
        }
    }
    if (!m_storage) return kStorageFailed;
    return ReadIndex();
}

int32_t CBinPackage::ReadIndex()
{
    if (!m_storage || !m_storage->IsOpen()) return kStorageFailed;
    CStorage& file = *m_storage;
    const uint32_t fileSize = file.GetSize();

    if (file.SeekToStart() != kStorageOK) return kStorageFailed;
    if (!ReadMagic(file, kPackMagic, sizeof kPackMagic)) return kStorageFailed;

    // Up to 30 bytes: the shorter headers of versions 3 and 4 may end the file.
    m_headerPosition = file.GetPosition();
    uint8_t raw[kPackHeaderSize] = {};
    uint32_t delivered = kPackHeaderSize;
    const int32_t readResult = file.Read(raw, delivered);
    if (readResult != kStorageOK) return readResult;
    if (delivered < 2) return kStorageFailed;
    const uint8_t version = raw[1];
    const uint32_t headerSize = PackHeaderSize(version);
    if (headerSize == 0 || delivered < headerSize) return kStorageFailed;
    m_header = DecodePackHeader(raw, version);

    m_blockAligned = false;
    m_blockSize = 0;
    if (version == 3) {
        m_indexKind = kPackIndexV3;
    } else if (version == 4) {
        m_indexKind = kPackIndexPlain;
    } else if (m_header.blockAligned) {
        // Every block computation divides by the block size.
        if (m_header.blockSize == 0) return kStorageFailed;
        m_blockSize = m_header.blockSize;
        m_blockAligned = true;
        m_indexKind = kPackIndexBlock;
    } else {
        m_indexKind = kPackIndexPlain;
    }

    if (m_header.state == kPackStateChanging) return Recover();

    const uint32_t headerEnd = m_headerPosition + headerSize;
    if (m_header.indexOffset != 0 && (m_header.indexOffset < headerEnd || m_header.indexOffset > fileSize))
        return kStorageFailed;
    m_dataEnd = m_header.indexOffset != 0 ? m_header.indexOffset : headerEnd;

    try {
        const int32_t result = ReadIndexEntries(fileSize);
        if (result != kStorageOK) {
            m_index.reset();
            return result;
        }
    } catch (const std::bad_alloc&) {
        m_index.reset();
        return kStorageOutOfMemory;
    }
    m_indexChanged = false;
    return kStorageOK;
}

int32_t CBinPackage::ReadIndexEntries(uint32_t fileSize)
{
    const uint32_t recordSize = PackRecordSize(m_indexKind);
    const bool hasIndex = m_header.indexOffset != 0 && m_header.indexSize != 0;
    const uint32_t count = hasIndex ? m_header.itemCount : 0;
    const uint32_t available = hasIndex ? fileSize - m_header.indexOffset : 0;

    // Every entry takes at least a length byte, a NUL and its record: a
    // count the rest of the file cannot hold is a broken header, and must
    // not size the table.
    if (uint64_t(count) * (2 + recordSize) > available) return kStorageFailed;

    auto index = std::make_unique<CIndex>(m_indexKind, count);
    if (hasIndex && m_storage->Seek(m_header.indexOffset) != kStorageOK) return kStorageFailed;
    if (!index->Read(*m_storage, count, available, hasIndex ? m_header.indexSize - 1 : 0, fileSize)) return kStorageFailed;
    m_index = std::move(index);
    return kStorageOK;
}

void CBinPackage::FillPool()
{
    if (!m_pool || !m_storage) return;
    while (!m_pool->IsFull()) {
        CSubStorage* window = new (std::nothrow) CSubStorage(m_storage, 0, 1);
        if (!window) break;
        m_pool->GiveBack(window);
    }
}

// ---------------------------------------------------------------------------
// Items
// ---------------------------------------------------------------------------

int32_t CBinPackage::OpenItem(const std::string& name, CStorage*& item)
{
    if (!m_open || !m_index) return kStorageFailed;
    return m_index->Ask(name, [&](std::string_view key, size_t at) { return OpenItemAt(key, at, item); });
}

int32_t CBinPackage::OpenItemAt(std::string_view key, size_t at, CStorage*& item)
{
    if (at == CIndex::kNone) return kStorageFailed;
    const SRecord record = m_index->RecordAt(at);
    // A window spans at least two bytes.
    if (record.length < 2) return kStorageFailed;
    const uint32_t start = record.offset;
    const uint32_t end = record.offset + record.length - 1;

    CSubStorage* window = m_pool ? m_pool->Take() : nullptr;
    if (window) {
        // Aim the pooled (closed) window at the item.
        std::destroy_at(window);
        std::construct_at(window, m_storage, start, end);
    } else {
        window = new (std::nothrow) CSubStorage(m_storage, start, end);
        if (!window) return kStorageOutOfMemory;
    }
    const int32_t result = window->Open();
    if (result != kStorageOK) {
        ReturnWindow(window);
        return result;
    }
    item = window;
    LogRetrieval(m_name, key);
    return kStorageOK;
}

int32_t CBinPackage::CloseItem(CStorage*& item)
{
    if (!item) return kStorageOK;
    CStorage* given = item;
    item = nullptr;  // a pooled window may be handed to someone else, or destroyed
    CSubStorage* window = dynamic_cast<CSubStorage*>(given);
    if (!window) {
        delete given;
        return kStorageOK;
    }
    window->Close();
    ReturnWindow(window);
    return kStorageOK;
}

void CBinPackage::ReturnWindow(CSubStorage* window)
{
    if (m_pool)
        m_pool->GiveBack(window);
    else
        delete window;
}

int32_t CBinPackage::GetItemInfo(const std::string& name, CPackageItemInfo& info)
{
    if (!m_open || !m_index) return kStorageFailed;
    const size_t at = m_index->Ask(name, [](std::string_view, size_t found) { return found; });
    if (at == CIndex::kNone) return kStorageFailed;
    const SRecord record = m_index->RecordAt(at);
    info.offset = record.offset;
    info.length = record.length;
    info.block = m_indexKind == kPackIndexBlock ? record.block : 0;
    info.tag = record.tag;
    return kStorageOK;
}

int32_t CBinPackage::GetItemNames(std::vector<std::string>& names)
{
    const bool opened = !m_open && Open() == kStorageOK;
    names.clear();
    if (!m_open || !m_index) return kStorageFailed;
    std::map<uint32_t, std::string> byOffset;
    m_index->ForEach([&](std::string_view name, const SRecord& record) { byOffset[record.offset] = std::string(name); });
    for (auto& entry : byOffset) names.push_back(std::move(entry.second));
    if (opened) Close();
    return kStorageOK;
}

int32_t CBinPackage::GetItemOrder(std::vector<std::string>& names)
{
    const bool opened = !m_open && Open() == kStorageOK;
    names.clear();
    if (!m_open || !m_index) return kStorageFailed;
    std::vector<std::pair<uint32_t, std::string>> items;
    items.reserve(m_index->Count());
    m_index->ForEach([&](std::string_view name, const SRecord& record) { items.emplace_back(record.offset, std::string(name)); });
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& item : items) names.push_back(std::move(item.second));
    if (opened) Close();
    return kStorageOK;
}

float CBinPackage::ComputeSpaceUse() const
{
    if (m_indexKind == kPackIndexV3) return 1.0f;
    uint64_t used = 0;
    if (m_indexKind == kPackIndexBlock) {
        m_index->ForEach([&](std::string_view, const SRecord& record) { used += BlocksFor(record.length, m_blockSize); });
        used += BlocksFor(kHeaderBytesForSpaceUse, m_blockSize);
        const uint64_t blocks = m_blockSize ? m_dataEnd / m_blockSize : m_dataEnd;
        return static_cast<float>(used) / static_cast<float>(std::max<uint64_t>(blocks, 1));
    }
    m_index->ForEach([&](std::string_view, const SRecord& record) { used += record.length; });
    used += kHeaderBytesForSpaceUse;
    return static_cast<float>(used) / static_cast<float>(std::max<uint32_t>(m_dataEnd, 1));
}

int32_t CBinPackage::GetInfo(CPackageInfo& info)
{
    bool opened = false;
    if (!m_open) {
        const int32_t result = Open();
        if (result != kStorageOK) return result;
        opened = true;
    }
    if (!m_index) return kStorageFailed;
    info.kind = kPackageKindBinary;
    info.version = m_header.version;
    info.flags = m_header.flags;
    info.itemCount = m_index->Count();
    info.info = m_header.info;
    info.spaceUse = ComputeSpaceUse();
    if (opened) Close();
    return kStorageOK;
}

// ---------------------------------------------------------------------------
// Adding (not offered by pack files) and the reserved operations
// ---------------------------------------------------------------------------

int32_t CBinPackage::CheckNewItem(const std::string& key)
{
    if (!m_open || !m_index) return kStorageFailed;
    if (key.size() > kMaxItemNameLength) return kStorageFailed;
    return kStorageOK;
}

int32_t CBinPackage::AddItem(const std::string& name, const std::string& source)
{
    const std::string key = NormalizePackageItemName(name);
    int32_t result = CheckNewItem(key);
    if (result != kStorageOK) return result;
    if (m_index->Find(key) != CIndex::kNone) return kPackageItemExists;
    return DoAddItem(key, source);
}

int32_t CBinPackage::AddItemFromBuffer(const std::string& name, const void* data, uint32_t length)
{
    const std::string key = NormalizePackageItemName(name);
    int32_t result = CheckNewItem(key);
    if (result != kStorageOK) return result;
    if (length == 0) return kPackageItemEmpty;
    if (m_index->Find(key) != CIndex::kNone) return kPackageItemExists;
    return DoAddItemFromBuffer(key, data, length);
}

int32_t CBinPackage::AddItemFromStorage(const std::string& name, CStorage& source)
{
    const std::string key = NormalizePackageItemName(name);
    int32_t result = CheckNewItem(key);
    if (result != kStorageOK) return result;
    if (source.GetSize() == 0) return kPackageItemEmpty;
    if (m_index->Find(key) != CIndex::kNone) return kPackageItemExists;
    return DoAddItemFromStorage(key, source);
}

// Pack files are built by the pack tool; the program never adds items.
int32_t CBinPackage::DoAddItem(const std::string&, const std::string&) { return kStorageNotSupported; }
int32_t CBinPackage::DoAddItemFromBuffer(const std::string&, const void*, uint32_t) { return kStorageNotSupported; }
int32_t CBinPackage::DoAddItemFromStorage(const std::string&, CStorage&) { return kStorageNotSupported; }

int32_t CBinPackage::Reserved1()
{
    if (!m_open) return kStorageFailed;
    if (m_readOnly) return kPackageReadOnly;
    return m_indexKind == kPackIndexV3 ? kStorageFailed : kStorageNotSupported;
}

int32_t CBinPackage::Reserved2() { return Reserved1(); }

// ---------------------------------------------------------------------------
// The package file, changes and recovery
// ---------------------------------------------------------------------------

int32_t CBinPackage::Create()
{
    if (m_open) return kStorageFailed;
    if (m_name.empty()) return kStorageNoPackageFileName;
    Delete();
    CStorage* file = CreateStore(m_name, kModeCreate);
    if (!file) return kStorageOutOfMemory;
    int32_t result = file->Open();
    if (result != kStorageOK) {
        delete file;
        return result;
    }
    CPackHeader header;
    header.version = kPackCurrentVersion;
    uint8_t bytes[kPackHeaderSize];
    EncodePackHeader(header, bytes);
    result = WriteMagic(*file, kPackMagic, sizeof kPackMagic);
    if (result == kStorageOK) result = file->Write(bytes, kPackHeaderSize);
    // An older file under the name would otherwise keep its tail; stores
    // that cannot resize refuse, which changes nothing.
    if (result == kStorageOK) file->SetSize(file->GetPosition());
    delete file;
    return result;
}

int32_t CBinPackage::Delete()
{
    if (m_open) return kStorageFailed;
    if (m_name.empty()) return kStorageNoPackageFileName;
    return kStorageNotSupported;
}

int32_t CBinPackage::WriteEntries(CStorage& target)
{
    int32_t result = kStorageOK;
    uint8_t entry[1 + 256 + kPackRecordSizeBlock];
    m_index->ForEach([&](std::string_view name, const SRecord& record) {
        if (result != kStorageOK) return;
        uint32_t size = 0;
        entry[size++] = static_cast<uint8_t>(name.size() + 1);
        std::memcpy(entry + size, name.data(), name.size());
        entry[size + name.size()] = '\0';
        size += static_cast<uint32_t>(name.size() + 1);
        size += EncodeRecord(record, m_indexKind, entry + size);
        result = target.Write(entry, size);
    });
    return result;
}

int32_t CBinPackage::BeginChange()
{
    if (m_indexChanged) return kStorageOK;
    const std::string adjunctName = GetAdjunctName();
    DeleteStore(adjunctName);

    // Without a complete adjunct an interrupted change could not be undone:
    // the change is refused rather than begun unguarded.
    CStorage* adjunct = CreateStore(adjunctName, kModeCreate);
    if (!adjunct) return kStorageOutOfMemory;
    int32_t result = adjunct->Open();
    if (result == kStorageOK) {
        uint8_t header[kPackHeaderSize];
        EncodePackHeader(m_header, header);
        result = WriteMagic(*adjunct, kPackRecoverMagic, sizeof kPackRecoverMagic);
        if (result == kStorageOK) result = adjunct->Write(header, kPackHeaderSize);
        if (result == kStorageOK) result = WriteEntries(*adjunct);
        // An older, longer adjunct must not leave its tail behind the index.
        if (result == kStorageOK) adjunct->SetSize(adjunct->GetPosition());
    }
    delete adjunct;
    if (result != kStorageOK) return result;

    const uint32_t position = m_storage->GetPosition();
    result = m_storage->Seek(m_headerPosition);
    const uint8_t mark = kPackStateChanging;
    if (result == kStorageOK) result = m_storage->Write(&mark, 1);
    m_storage->Seek(position);
    if (result != kStorageOK) return result;
    m_indexChanged = true;
    return kStorageOK;
}

int32_t CBinPackage::RemoveItem(const std::string& name)
{
    const std::string key = NormalizePackageItemName(name);
    if (!m_open || !m_index) return kStorageFailed;
    if (m_readOnly) return kPackageReadOnly;
    if (m_indexKind == kPackIndexV3) return kStorageFailed;
    const int32_t result = BeginChange();
    if (result != kStorageOK) return result;
    SRecord removed;
    if (!m_index->Remove(key, removed)) return kStorageFailed;
    m_header.freeBytes += removed.length;
    return kStorageOK;
}

int32_t CBinPackage::RenameItem(const std::string& oldName, const std::string& newName)
{
    const std::string oldKey = NormalizePackageItemName(oldName);
    const std::string newKey = NormalizePackageItemName(newName);
    if (!m_open || !m_index) return kStorageFailed;
    if (m_readOnly) return kPackageReadOnly;
    if (newKey.size() > kMaxItemNameLength) return kStorageFailed;
    if (m_indexKind == kPackIndexV3) return kStorageFailed;
    const int32_t result = BeginChange();
    if (result != kStorageOK) return result;
    return m_index->Rename(oldKey, newKey) ? kStorageOK : kStorageFailed;
}

int32_t CBinPackage::Flush()
{
    if (!m_open) return kStorageFailed;
    return WriteIndex();
}

int32_t CBinPackage::WriteIndex()
{
    if (!m_storage || !m_storage->IsOpen()) return kStorageFailed;
    if (!m_indexChanged) return kStorageOK;
    if (m_readOnly) return kStorageOK;
    if (m_indexKind == kPackIndexV3 || !m_index) return kStorageFailed;
    CStorage& file = *m_storage;

    int32_t result = file.SeekToStart();
    if (result == kStorageOK) result = WriteMagic(file, kPackMagic, sizeof kPackMagic);
    if (result != kStorageOK) return result;

    // A version-4 header is 6 bytes shorter than the current one and the
    // item data follows it: it is rewritten in its own layout, not widened
    // over the first item's bytes.
    const bool keepsVersion4 = m_header.version == 4;
    m_header.state = kPackStateConsistent;
    m_header.version = keepsVersion4 ? 4 : kPackCurrentVersion;
    m_header.flags = 0;
    m_header.indexSize = 0;
    m_header.blockAligned = m_blockAligned ? 1 : 0;
    m_header.blockSize = m_blockSize;
    m_header.itemCount = m_index->Count();
    // The index goes where the data end; a file whose items lie past its
    // old index (the pack tool never makes one, an open accepts it) gets the
    // index after them, so that neither the index nor the resize below cuts
    // an item.
    m_index->ForEach([&](std::string_view, const SRecord& record) {
        const uint64_t end = uint64_t(record.offset) + record.length;
        if (end > m_dataEnd && end <= UINT32_MAX) m_dataEnd = static_cast<uint32_t>(end);
    });
    m_header.indexOffset = m_header.itemCount ? m_dataEnd : 0;

    const uint32_t headerPosition = file.GetPosition();
    if (m_header.itemCount) {
        result = file.Seek(m_dataEnd);
        if (result == kStorageOK) result = WriteEntries(file);
        if (result != kStorageOK) return result;
        const uint32_t end = file.GetPosition();
        m_header.indexSize = end - m_dataEnd + 1;
        // Only stores that can resize honour this; the rest keep their length.
        file.SetSize(end + 1);
    }

    uint8_t header[kPackHeaderSize];
    EncodePackHeader(m_header, header);
    result = file.Seek(headerPosition);
    if (result == kStorageOK) result = file.Write(header, keepsVersion4 ? kPackHeaderSizeV4 : kPackHeaderSize);
    if (result != kStorageOK) return result;

    m_indexChanged = false;
    DeleteStore(GetAdjunctName());
    return kStorageOK;
}

int32_t CBinPackage::ReadAdjunctIndex(CStorage& adjunct, const CPackHeader& header, uint32_t fileSize,
                                      std::vector<uint8_t>& entries, uint32_t& fileEnd)
{
    fileEnd = fileSize;
    // The checks of an ordinary open, made before anything is written.
    const uint32_t headerEnd = m_headerPosition + PackHeaderSize(header.version);
    if (header.indexOffset == 0) return kStorageOK;
    if (header.indexOffset < headerEnd || header.indexOffset > fileSize) return kStorageFailed;
    uint8_t kind = kPackIndexPlain;
    if (header.version != 4 && header.blockAligned) {
        if (header.blockSize == 0) return kStorageFailed;
        kind = kPackIndexBlock;
    }
    const uint32_t recordSize = PackRecordSize(kind);
    const uint32_t count = header.indexSize != 0 ? header.itemCount : 0;
    const uint32_t available = adjunct.GetSize() - std::min(adjunct.GetSize(), adjunct.GetPosition());
    if (uint64_t(count) * (2 + recordSize) > available) return kStorageFailed;

    std::vector<SRecord> records;
    uint8_t entry[1 + 256 + kPackRecordSizeBlock];
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t nameLength = 0;
        if (adjunct.ReadByte(nameLength) != kStorageOK || nameLength == 0) return kStorageFailed;
        entry[0] = nameLength;
        if (ReadExact(adjunct, entry + 1, nameLength + recordSize) != kStorageOK) return kStorageFailed;
        const SRecord record = DecodeRecord(entry + 1 + nameLength, kind);
        // An item must lie inside the file, as an open requires.
        if (uint64_t(record.offset) + record.length > fileSize) return kStorageFailed;
        records.push_back(record);
        entries.insert(entries.end(), entry, entry + 1 + nameLength + recordSize);
    }
    // The restored index must not be written over an item's data; the file
    // then ends after the index, or after the last item beyond it.
    const uint64_t indexEnd = uint64_t(header.indexOffset) + entries.size();
    uint64_t end = indexEnd;
    for (const SRecord& record : records) {
        const uint64_t itemEnd = uint64_t(record.offset) + record.length;
        if (record.length != 0 && record.offset < indexEnd && header.indexOffset < itemEnd) return kStorageFailed;
        end = std::max(end, itemEnd);
    }
    if (end > UINT32_MAX) return kStorageFailed;
    fileEnd = static_cast<uint32_t>(end);
    return kStorageOK;
}

int32_t CBinPackage::Recover()
{
    // A file that is still marked after one repair cannot be written: it is
    // refused instead of being repaired again and again.
    if (m_recovering) return kStorageFailed;
    const std::string adjunctName = GetAdjunctName();
    if (m_name.empty() || !StoreExists(adjunctName)) return kStorageFailed;

    CStorage* adjunct = CreateStore(adjunctName, kModeReadOnly);
    if (!adjunct) return kStorageOutOfMemory;
    std::unique_ptr<CStorage> adjunctOwner(adjunct);
    int32_t result = adjunct->Open();
    if (result != kStorageOK) return result;

    uint8_t raw[kPackHeaderSize];
    if (!ReadMagic(*adjunct, kPackRecoverMagic, sizeof kPackRecoverMagic)) return kStorageFailed;
    result = ReadExact(*adjunct, raw, kPackHeaderSize);
    if (result != kStorageOK) return result;
    CPackHeader header = DecodePackHeader(raw, kPackCurrentVersion);
    // Version 3 packs are never changed; every other version has a header
    // the adjunct holds whole (version 4 its first 24 bytes).
    if (header.version == 3 || PackHeaderSize(header.version) == 0) return kStorageFailed;

    CStorage& file = *m_storage;
    const uint32_t fileSize = file.GetSize();
    if (header.version == 4) {
        uint8_t v4[kPackHeaderSizeV4];
        result = file.Seek(m_headerPosition);
        if (result == kStorageOK) result = ReadExact(file, v4, kPackHeaderSizeV4);
        if (result != kStorageOK) return result;
        header = DecodePackHeader(v4, 4);
    }
    std::vector<uint8_t> entries;
    uint32_t fileEnd = fileSize;
    try {
        result = ReadAdjunctIndex(*adjunct, header, fileSize, entries, fileEnd);
    } catch (const std::bad_alloc&) {
        result = kStorageOutOfMemory;
    }
    if (result != kStorageOK) return result;
    adjunctOwner.reset();

    // The index first, then the header with the mark still set, and the
    // mark cleared by the last write: a crash at any point leaves a marked
    // file that the adjunct repairs again, or a repaired one. Each store
    // write reaches the file before the next one begins. Every write is
    // examined: a file that cannot be written keeps its mark and the open
    // fails.
    if (file.SeekToStart() != kStorageOK || !ReadMagic(file, kPackMagic, sizeof kPackMagic)) return kStorageFailed;
    // A pack without items has no index to restore, and its data (removed
    // items' bytes included) must not be cut off at offset 0.
    if (header.indexOffset != 0) {
        result = file.Seek(header.indexOffset);
        if (result == kStorageOK && !entries.empty())
            result = file.Write(entries.data(), static_cast<uint32_t>(entries.size()));
        if (result != kStorageOK) return result;
        file.SetSize(fileEnd);
    }
    header.state = kPackStateChanging;
    EncodePackHeader(header, raw);
    result = file.Seek(m_headerPosition);
    if (result == kStorageOK) result = file.Write(raw, header.version == 4 ? kPackHeaderSizeV4 : kPackHeaderSize);
    const uint8_t consistent = kPackStateConsistent;
    if (result == kStorageOK) result = file.Seek(m_headerPosition);
    if (result == kStorageOK) result = file.Write(&consistent, 1);
    if (result != kStorageOK) return result;
    DeleteStore(adjunctName);

    file.Close();
    DestroyOwnedStorage();
    m_recovering = true;
    result = OpenFile();
    m_recovering = false;
    return result;
}

int32_t CBinPackage::Close()
{
    if (!m_open) return kStorageOK;
    int32_t result = kStorageOK;
    if (m_ownsStorage) {
        result = WriteIndex();
        if (m_storage) m_storage->Close();
        DestroyOwnedStorage();
    }
    m_open = false;
    CloseAccessLog(m_name);
    return result;
}
