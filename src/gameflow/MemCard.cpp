#include "gameflow/MemCard.h"

#include <cstring>

#include "core/Log.h"
#include "core/MemoryHooks.h"
#include "platform/host/ShownText.h"
#include "platform/memcard/LibMc.h"
#include "platform/memcard/McCardStore.h"
#include "storage/Storage.h"

namespace {

uint32_t g_crcTable[256];
uint8_t g_crcBuilt = 0;

void BuildCrcTable()
{
    if (g_crcBuilt) return;
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t value = i << 24;
        for (int bit = 0; bit < 8; ++bit) value = (value & 0x80000000u) ? (value << 1) ^ 0x04C11DB7u : value << 1;
        g_crcTable[i] = value;
    }
    g_crcBuilt = 1;
}

// The directory-entry table the directory requests fill, shared by all.
sceMcTblGetDir g_dirTable[32];
// The last information result of each port.
int32_t g_lastInfo[2] = {0, 0};

// The request's result once the library reports it done; -1 when the
// library refused the request.
int32_t Await(int32_t accepted)
{
    int32_t result = -1;
    if (accepted != 0) return result;
    int32_t command = 0;
    while (sceMcSync(kMcNoWait, &command, &result) == 0) McWaitForRequest();
    return result;
}

// A failed request's result in words.
const char* ResultText(int32_t result)
{
    switch (result) {
    case mc::kMcErrUnformatted: return "the card is not formatted";
    case mc::kMcErrFull: return "the card is full";
    case mc::kMcErrExists: return "the name exists already";
    case mc::kMcErrNoEntry: return "not found";
    case mc::kMcErrNotEmpty: return "the directory is not empty";
    case mc::kMcErrTooManyFiles: return "too many files are open";
    case mc::kMcErrBadHandle: return "the file is not open";
    case mc::kMcErrNoCard: return "no card in the socket";
    default: return "the card failed the request";
    }
}

// The text with what the host's files showed, when they showed something.
std::string WithProblem(std::string text, const std::string& problem)
{
    return problem.empty() ? text : text + " (" + problem + ")";
}

// The staging buffer, from the engine's allocation hook; null when the heap
// cannot serve it, which the card's calls report as their failure.
struct Staging {
    explicit Staging(uint32_t size) : data(static_cast<uint8_t*>(HookedTryAllocate(size ? size : 1))) {}
    ~Staging() { HookedDeallocate(data); }
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;
    uint8_t* data;
};

}  // namespace

const uint32_t* CardFileCrcTable()
{
    BuildCrcTable();
    return g_crcTable;
}

uint32_t CardFileCrc32(const uint8_t* data, uint32_t size)
{
    if (size == 0) return 0;
    const uint32_t* table = CardFileCrcTable();
    uint32_t crc = 0xFFFFFFFFu;
    const uint8_t* end = data + size;
    // Four bytes a turn: the same steps, with fewer loop tests.
    for (; end - data >= 4; data += 4) {
        crc = (crc << 8) ^ table[(crc >> 24) ^ data[0]];
        crc = (crc << 8) ^ table[(crc >> 24) ^ data[1]];
        crc = (crc << 8) ^ table[(crc >> 24) ^ data[2]];
        crc = (crc << 8) ^ table[(crc >> 24) ^ data[3]];
    }
    for (; data < end; ++data) crc = (crc << 8) ^ table[(crc >> 24) ^ *data];
    return ~crc;
}

// ---------------------------------------------------------------- CMemCard

CMemCard::CMemCard() { BuildCrcTable(); }

CMemCard::~CMemCard() = default;

bool CMemCard::FailedStep(const std::string& step, const std::string& why)
{
    SetFailure(step + ": " + why);
    return false;
}

bool CMemCard::WriteCardFile(const std::string& name, const uint8_t* data, uint32_t size, uint32_t crc)
{
    int32_t handle = -1;
    if (Open(&handle, name, kCardOpenCreate) != 0) return FailedStep("creating " + name, GetFailure());
    const uint32_t placeholder = kCardFilePlaceholder;
    const bool written = Write(handle, &placeholder, 4) == 0 && Write(handle, data, int32_t(size)) == 0;
    const std::string why = GetFailure();
    if (Close(handle) != 0 && written) return FailedStep("closing " + name, GetFailure());
    if (!written) return FailedStep("writing " + name, why);
    if (Open(&handle, name, kCardOpenWrite) != 0) return FailedStep("opening " + name + " for its check word", GetFailure());
    const bool tagged = Write(handle, &crc, 4) == 0;
    const std::string tagWhy = GetFailure();
    if (Close(handle) != 0 && tagged) return FailedStep("closing " + name, GetFailure());
    if (!tagged) return FailedStep("writing the check word of " + name, tagWhy);
    return true;
}

uint8_t CMemCard::SaveObject(const std::string& name, CStorage& storage, uint8_t noBackup)
{
    const uint32_t size = storage.GetSize();
    Staging buffer(size);
    if (!buffer.data) {
        SetFailure("no memory for the " + std::to_string(size) + " bytes of " + name);
        return 0;
    }
    uint32_t count = size;
    if ((storage.Read(buffer.data, count) != 0 && count != size) || count != size) {
        SetFailure("the data for " + name + " could not be read");
        return 0;
    }
    const uint32_t crc = CardFileCrc32(buffer.data, size);
    if (!WriteCardFile(name, buffer.data, size, crc)) return 0;
    if (mbBackup && !noBackup && !WriteCardFile(name + kBackupSuffix, buffer.data, size, crc)) return 0;
    return 1;
}

// ------------------------------------------------------------- CPs2MemCard

namespace {
// A card's socket as every line names it: from 0, as the card's host
// directory ("port0") and the save's own error line number it.
std::string SocketName(int32_t port) { return "port " + std::to_string(port); }
}  // namespace

void CPs2MemCard::ResetLastInfoResults() { g_lastInfo[0] = g_lastInfo[1] = 0; }

int32_t CPs2MemCard::Probe(int32_t port, int32_t slot, uint8_t* changed)
{
    mPort = port;
    mSlot = slot;
    mProbeProblem.clear();
    const std::string socket = SocketName(port);
    if ((port != 0 && port != 1) || slot != 0) {
        SetFailure("there is no card socket " + socket + (slot ? " slot " + std::to_string(slot) : ""));
        return 1;
    }
    if (sceMcGetInfo(port, slot, &mType, &mFree, &mFormat) != 0) {
        SetFailure("the card library refused to probe " + socket);
        return 1;
    }
    int32_t command = 0, result = 0, done = 0;
    while ((done = sceMcSync(kMcNoWait, &command, &result)) == 0) McWaitForRequest();
    if (done != 1) {
        SetFailure("the probe of " + socket + " did not complete");
        return 1;
    }
    mProbeProblem = mc::TakeMcCardProblem();
    if (changed) *changed = result != g_lastInfo[port] ? 1 : 0;
    g_lastInfo[port] = result;
    return 0;
}

bool CPs2MemCard::NotAMemoryCard()
{
    const std::string socket = SocketName(mPort);
    SetFailure(WithProblem(mType == 0 ? "no card in " + socket : "the card in " + socket + " is not a memory card",
                           mProbeProblem));
    return false;
}

int32_t CPs2MemCard::Finish(int32_t accepted)
{
    const int32_t result = Await(accepted);
    if (accepted != 0) SetFailure("the card library refused the request");
    else if (result < 0) SetFailure(WithProblem(ResultText(result), mc::TakeMcCardProblem()));
    return result;
}

int32_t CPs2MemCard::PollSync(int32_t* result)
{
    int32_t command = 0;
    return sceMcSync(kMcNoWait, &command, result);
}

int32_t CPs2MemCard::Format()
{
    if (!IsMemoryCard()) return NotAMemoryCard() ? 0 : 1;
    if (Finish(sceMcFormat(mPort, mSlot)) != 0) return 1;
    mFormat = 1;
    return 0;
}

int32_t CPs2MemCard::FormatAsync() { return sceMcFormat(mPort, mSlot); }

int32_t CPs2MemCard::Unformat()
{
    if (!IsFormatted()) return 0;
    if (!IsMemoryCard()) return NotAMemoryCard() ? 0 : 1;
    if (Finish(sceMcUnformat(mPort, mSlot)) != 0) return 1;
    mFormat = 0;
    return 0;
}

int32_t CPs2MemCard::ChangeDirectory(const std::string& name, char* previous)
{
    if (!IsMemoryCard()) return NotAMemoryCard() ? 0 : 1;
    return Finish(sceMcChdir(mPort, mSlot, name.c_str(), previous)) == 0 ? 0 : 1;
}

int32_t CPs2MemCard::ChangeDirectoryAsync(const std::string& name, char* previous)
{
    return sceMcChdir(mPort, mSlot, name.c_str(), previous);
}

int32_t CPs2MemCard::ListDirectory(const std::string& pattern, std::list<std::string>& names, uint8_t* count)
{
    if (!IsMemoryCard()) return NotAMemoryCard() ? 0 : 1;
    constexpr int32_t kBatch = 32;
    uint32_t total = 0;
    for (uint32_t mode = 0;; ++mode) {
        const int32_t accepted = sceMcGetDir(mPort, mSlot, pattern.c_str(), mode, kBatch, g_dirTable);
        if (accepted != 0) break;  // a refused request ends the listing
        const int32_t result = Finish(accepted);
        if (result < 0) {
            if (count) *count = 0;
            return 1;
        }
        for (int32_t i = 0; i < result && i < kBatch; ++i)
            names.emplace_back(g_dirTable[i].entryName, strnlen(g_dirTable[i].entryName, sizeof g_dirTable[i].entryName));
        total += uint32_t(result);
        if (result < kBatch) break;
    }
    if (count) *count = uint8_t(total);
    return 0;
}

int32_t CPs2MemCard::MakeDirectory(const std::string& name)
{
    if (!IsMemoryCard()) return NotAMemoryCard() ? 0 : 1;
    return Finish(sceMcMkdir(mPort, mSlot, name.c_str())) == 0 ? 0 : 1;
}

int32_t CPs2MemCard::MakeDirectoryAsync(const std::string& name) { return sceMcMkdir(mPort, mSlot, name.c_str()); }

int32_t CPs2MemCard::Rename(const std::string& oldName, const std::string& newName)
{
    return Finish(sceMcRename(mPort, mSlot, oldName.c_str(), newName.c_str()));
}

int32_t CPs2MemCard::RenameAsync(const std::string& oldName, const std::string& newName)
{
    return sceMcRename(mPort, mSlot, oldName.c_str(), newName.c_str());
}

int32_t CPs2MemCard::Open(int32_t* handle, const std::string& name, int32_t mode)
{
    if (handle) *handle = -1;
    if (!IsMemoryCard()) return NotAMemoryCard() ? 0 : 1;
    const int32_t result = Finish(sceMcOpen(mPort, mSlot, name.c_str(), mode));
    if (result < 0) return 1;
    if (handle) *handle = result;
    return 0;
}

int32_t CPs2MemCard::OpenAsync(const std::string& name, int32_t mode)
{
    return sceMcOpen(mPort, mSlot, name.c_str(), mode);
}

int32_t CPs2MemCard::Close(int32_t handle)
{
    if (!IsMemoryCard()) return NotAMemoryCard() ? 0 : 1;
    return Finish(sceMcClose(handle)) == 0 ? 0 : 1;
}

int32_t CPs2MemCard::CloseAsync(int32_t handle) { return sceMcClose(handle); }

int32_t CPs2MemCard::Read(int32_t* count, int32_t handle, void* buffer, int32_t size)
{
    const int32_t result = Finish(sceMcRead(handle, buffer, size));
    if (count) *count = result;
    return result < 0 ? 1 : 0;
}

int32_t CPs2MemCard::ReadAsync(int32_t handle, void* buffer, int32_t size) { return sceMcRead(handle, buffer, size); }

int32_t CPs2MemCard::Write(int32_t handle, const void* buffer, int32_t size)
{
    if (!IsMemoryCard()) return NotAMemoryCard() ? 0 : 1;
    return Finish(sceMcWrite(handle, buffer, size)) < 0 ? 1 : 0;
}

int32_t CPs2MemCard::WriteAsync(int32_t handle, const void* buffer, int32_t size)
{
    return sceMcWrite(handle, buffer, size);
}

int32_t CPs2MemCard::Seek(int32_t handle, int32_t offset, int32_t origin)
{
    return Finish(sceMcSeek(handle, offset, origin));
}

int32_t CPs2MemCard::SeekAsync(int32_t handle, int32_t offset, int32_t origin)
{
    return sceMcSeek(handle, offset, origin);
}

int32_t CPs2MemCard::Delete(const std::string& name) { return Finish(sceMcDelete(mPort, mSlot, name.c_str())); }

int32_t CPs2MemCard::DeleteAsync(const std::string& name) { return sceMcDelete(mPort, mSlot, name.c_str()); }

uint8_t CPs2MemCard::LoadCopy(const std::string& name, CStorage& storage, DataCheck check)
{
    int32_t handle = -1;
    if (Open(&handle, name, kCardOpenRead) != 0) {
        SetFailure(name + ": " + GetFailure());
        return 0;
    }
    uint32_t size = 0;
    if (Finish(sceMcGetDir(mPort, mSlot, name.c_str(), 0, 1, g_dirTable)) > 0) size = g_dirTable[0].fileSizeByte;
    uint8_t loaded = 0;
    std::string why = "only " + std::to_string(size) + " bytes long";
    // A file larger than a card holds was not written by the game: refused
    // before its bytes are asked of the heap.
    constexpr uint32_t kCardBytes = mc::kFormattedFreeClusters * mc::kClusterSize;
    if (size > kCardBytes) {
        why = std::to_string(size) + " bytes, more than a memory card holds (" + std::to_string(kCardBytes) + ")";
    } else if (size > 4) {
        const uint32_t length = size - 4;
        uint32_t stored = 0;
        int32_t count = 0;
        Staging buffer(length);
        // Only a whole word and whole data count: a file that reads short
        // is as damaged as one whose CRC fails.
        if (!buffer.data) {
            why = "no memory for its " + std::to_string(length) + " bytes";
        } else if (Read(&count, handle, &stored, 4) != 0 || count != 4 ||
                   Read(&count, handle, buffer.data, int32_t(length)) != 0 || uint32_t(count) != length) {
            why = "it could not be read whole";
        } else if (CardFileCrc32(buffer.data, length) != stored) {
            why = "damaged (its check word does not match its data)";
        } else if (std::string refused; check && !check(buffer.data, length, refused)) {
            why = "damaged (" + refused + ")";
        } else {
            storage.Open();
            storage.SeekToStart();
            if (storage.SetSize(length) == 0) {
                storage.SeekToStart();
                loaded = storage.Write(buffer.data, length) == 0 ? 1 : 0;
            }
            why = "it does not fit in memory";
        }
    }
    Close(handle);
    if (!loaded) SetFailure(name + ": " + why);
    return loaded;
}

uint8_t CPs2MemCard::LoadObject(const std::string& name, CStorage& storage)
{
    return LoadObject(name, storage, nullptr);
}

uint8_t CPs2MemCard::LoadObject(const std::string& name, CStorage& storage, DataCheck check)
{
    if (!IsMemoryCard()) return NotAMemoryCard() ? 1 : 0;
    if (LoadCopy(name, storage, check)) return 1;
    const std::string mainWhy = GetFailure();
    if (!LoadCopy(name + kBackupSuffix, storage, check)) {
        SetFailure("neither copy loads: " + mainWhy + "; " + GetFailure());
        return 0;
    }
    // The backup holds the save: the main file is written anew from it.
    storage.SeekToStart();
    const uint8_t rewritten = SaveObject(name, storage, 1);
    storage.SeekToEnd();
    if (!rewritten) {
        SetFailure(mainWhy + ", and it could not be rewritten from its backup: " + GetFailure());
        return 0;
    }
    // The save survived, but a file the player's progress lives in was bad:
    // said once, so that a card going wrong is noticed before both copies are.
    Log(kLogInfo, "The memory card's file %s; its backup was read instead and the file written anew from it.",
        host::CShownText(mainWhy).c_str());
    return 1;
}

uint32_t CPs2MemCard::ReadFileTag(const std::string& name)
{
    if (!IsMemoryCard()) return 0;
    int32_t handle = -1;
    if (Open(&handle, name, kCardOpenRead) != 0) return kCardFilePlaceholder;
    uint32_t tag = kCardFilePlaceholder;
    if (Finish(sceMcGetDir(mPort, mSlot, name.c_str(), 0, 1, g_dirTable)) > 0 && g_dirTable[0].fileSizeByte >= 4) {
        uint32_t word = 0;
        int32_t count = 0;
        if (Read(&count, handle, &word, 4) == 0 && count == 4) tag = word;
    }
    Close(handle);
    return tag;
}
