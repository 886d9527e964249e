#include "storage/CDIndex.h"

#include <cstdlib>
#include <new>
#include <unordered_map>

#include "core/Log.h"
#include "core/PS2IOUtility.h"
#include "core/Utilities.h"
#include "core/ValueList.h"
#include "platform/cdvd/CdFileSystem.h"
#include "platform/host/ShownText.h"
#include "storage/MemoryStore.h"

namespace {
struct CDFileRecord {
    uint32_t startSector;
    uint32_t length;
};



struct CDIndex {
    std::unordered_map<std::string, CDFileRecord> records;
    // The disc path ("ZOVRNM\ZOV.REG") of every listed name, found or not.
    std::unordered_map<std::string, std::string> discNames;
    bool loaded = false;
    // Why the last load failed, for messages.
    std::string failure;
    // An index that is missing or does not read as an index: it is not
    // read again in this run, and every lookup answers "not listed".
    bool failed = false;
};

// The disc's file search runs as one batch for the whole load.
struct SearchBatch {
    SearchBatch() { CdBeginSearchBatch(); }
    ~SearchBatch() { CdEndSearchBatch(); }
    SearchBatch(const SearchBatch&) = delete;
    SearchBatch& operator=(const SearchBatch&) = delete;
};

CDIndex& TheIndex()
{
    static CDIndex index;
    return index;
}

// Polls of a drive that does not become ready before a read gives up.
constexpr uint32_t kMaxReadyPolls = 100000;
constexpr size_t kLabelLength = 8;

struct AlignedBuffer {
    explicit AlignedBuffer(size_t size)
        : data(static_cast<uint8_t*>(::operator new[](size, std::align_val_t{64}, std::nothrow)))
    {
    }
    ~AlignedBuffer() { Free(); }
    void Free()
    {
        ::operator delete[](data, std::align_val_t{64});
        data = nullptr;
    }
    AlignedBuffer(const AlignedBuffer&) = delete;
    AlignedBuffer& operator=(const AlignedBuffer&) = delete;
    uint8_t* data;
};

void Trim(std::string& text)
{
    TrimLeft(text);
    TrimRight(text);
}

// The text after the 8-character label, trimmed.
std::string AfterLabel(std::string line)
{
    Trim(line);
    line = line.size() > kLabelLength ? line.substr(kLabelLength) : std::string();
    Trim(line);
    return line;
}

// The index's key of a name: a leading "./", ".\", '.', '\' or '/' dropped,
// upper case.
std::string IndexKey(const std::string& name)
{
    std::string key = name;
    if (key.size() >= 2 && key[0] == '.' && (key[1] == '/' || key[1] == '\\')) key.erase(0, 2);
    else if (!key.empty() && (key[0] == '.' || key[0] == '\\' || key[0] == '/')) key.erase(0, 1);
    MakeUpper(key);
    return key;
}

void ReadRecord(CDIndex& index, std::string line)
{
    Trim(line);
    const CValueList parts(line, ':');
    std::string logicalName = parts.GetAt(0).ToString();
    std::string discName = parts.GetCount() >= 2 ? parts.GetAt(1).ToString() : logicalName;
    MakeUpper(logicalName);
    MakeUpper(discName);
    if (!discName.empty() && discName.back() == ',') discName.pop_back();
    if (logicalName.empty() || discName.empty()) return;
    index.discNames[logicalName] = discName;

    sceCdlFILE file;
    const std::string discPath = "\\" + discName + ";1";
    if (!sceCdSearchFile(&file, discPath.c_str())) {
        // A listed file the disc does not hold cannot be read: leave it out.
        Log(kLogWarning, "CDFileSys: File %s is not on the disc", host::CShownText(discName).c_str());
        return;
    }
    LogInfo("CDFileSys: New file rec (\"%s\", File is %s, Start = %lu, Len = %lu)",
        host::CShownText(logicalName).c_str(), discName.c_str(), static_cast<unsigned long>(file.lsn),
        static_cast<unsigned long>(file.size));
    index.records[logicalName] = CDFileRecord{file.lsn, file.size};
}
}  // namespace

bool ReadDiscSectors(uint32_t startSector, uint32_t sectorCount, void* buffer)
{
    BeginIOAccess();
    bool ready = false;
    for (uint32_t poll = 0; poll < kMaxReadyPolls && !ready; ++poll) ready = sceCdDiskReady(0) == kCdReady;
    bool ok = false;
    if (ready) {
        sceCdRMode mode;
        mode.trycount = 255;
        mode.spindlctrl = 1;
        mode.datapattern = 0;
        if (sceCdRead(startSector, sectorCount, buffer, &mode) == 1) {
            while (sceCdSync(1) != 0) {
            }
            ok = sceCdGetError() == kCdErrorNone;
        }
    }
    EndIOAccess();
    return ok;
}

void LoadCDIndex()
{
    CDIndex& index = TheIndex();
    if (index.loaded || index.failed) return;
    const SearchBatch batch;
    // A failed sector read may pass: only that failure is tried again on
    // the next lookup.
    auto fail = [&index](const char* why) {
        index.records.clear();
        index.discNames.clear();
        index.failed = true;
        index.failure = why;
    };

    sceCdlFILE file;
    if (!sceCdSearchFile(&file, kCDIndexPath)) return fail("not found");
    const uint32_t sectors = file.size / kCdSectorSize + 1;
    AlignedBuffer buffer(size_t(sectors) * kCdSectorSize);
    if (!buffer.data) return;
    if (!ReadDiscSectors(file.lsn, sectors, buffer.data)) {
        index.failure = "its sectors could not be read";
        return;
    }

    CMemoryStore store(buffer.data, file.size, true);
    std::string line;
    store.ReadUntil(line, '\n', true);  // free text
    store.ReadUntil(line, '\n', true);
    if (file.size == 0) return fail("empty");
    if (AfterLabel(line) != "1.0") return fail("damaged: its second line does not give version 1.0");
    store.ReadUntil(line, '\n', true);
    long count = std::strtol(AfterLabel(line).c_str(), nullptr, 10);
    if (count <= 0) return fail("damaged: its third line does not give a record count above 0");

    while (count > 0) {
        store.ReadUntil(line, '\n', true);
        ReadRecord(index, line);
        if (--count == 0) break;
        // Fewer records than counted: the index is not taken.
        if (store.IsEndOfData()) return fail("damaged: it holds fewer records than its count");
    }
    LogInfo("Closing index");
    store.Close();
    LogInfo("Closed index");
    buffer.Free();
    LogInfo("Freed buffer");
    index.loaded = true;
    index.failure.clear();
}

std::string CDIndexFailure()
{
    const CDIndex& index = TheIndex();
    return index.loaded ? std::string() : index.failure;
}

std::string CDIndexDiscName(const std::string& name)
{
    const CDIndex& index = TheIndex();
    const auto found = index.discNames.find(IndexKey(name));
    return found == index.discNames.end() ? std::string() : found->second;
}

bool IsCDIndexLoaded() { return TheIndex().loaded; }

int32_t FindCDFile(const std::string& name, uint32_t& startSector, uint32_t& length)
{
    LoadCDIndex();
    CDIndex& index = TheIndex();
    if (!index.loaded) return 1;
    auto it = index.records.find(IndexKey(name));
    if (it == index.records.end()) return 1;
    startSector = it->second.startSector;
    length = it->second.length;
    return 0;
}

void UnloadCDIndex()
{
    CDIndex& index = TheIndex();
    index.records.clear();
    index.discNames.clear();
    index.loaded = false;
    index.failed = false;
    index.failure.clear();
}
