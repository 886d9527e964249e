#pragma once
// The only code that touches the memory card. CMemCard is the card's file
// layer: probing, formatting, directories, raw file access, and the pair
// that moves a whole storage into and out of one card file. Every such file
// is a CRC-32 word (CRC-32/BZIP2 of the data) followed by the data; while a
// save is being written the word is 0xBAADF00D, so an interrupted save never
// passes for a good one. A backup copy named with "_BU" appended is kept
// beside it, from which a damaged file is loaded and rewritten.
//
// CPs2MemCard implements it over the card library (platform/memcard/LibMc.h).
// The memory-card commands make one on the stack per command, probe a port,
// use it and drop it. A waiting operation issues its request and polls the
// library until it completes; a request the library refuses leaves the
// result at -1.
#include <cstdint>
#include <list>
#include <string>
#include <utility>

class CStorage;

// The CRC-32/BZIP2 of the bytes (0 for none), over the shared table.
uint32_t CardFileCrc32(const uint8_t* data, uint32_t size);
// The shared table (built on first use).
const uint32_t* CardFileCrcTable();

// The word of a card file whose write has not completed.
constexpr uint32_t kCardFilePlaceholder = 0xBAADF00Du;
// The suffix of a card file's backup copy.
constexpr const char* kBackupSuffix = "_BU";

class CMemCard {
public:
    CMemCard();
    virtual ~CMemCard();
    CMemCard(const CMemCard&) = delete;
    CMemCard& operator=(const CMemCard&) = delete;

    // 1 loaded into the storage, 0 not.
    virtual uint8_t LoadObject(const std::string& name, CStorage& storage) = 0;
    // The storage from its position (callers rewind it) into the file and,
    // with the backup flag set and noBackup 0, its backup. 1 saved, 0 not.
    virtual uint8_t SaveObject(const std::string& name, CStorage& storage, uint8_t noBackup);
    // The first word of the file: 0 for a card of another type, 0xBAADF00D
    // for a file that is missing or too short.
    virtual uint32_t ReadFileTag(const std::string& name) = 0;
    virtual uint8_t GetCardType() = 0;
    virtual uint32_t GetFreeClusters() = 0;
    // 0 ok, 1 failure; changed (may be null) says whether the information
    // result differs from the port's previous one.
    virtual int32_t Probe(int32_t port, int32_t slot, uint8_t* changed) = 0;
    // 1 done (result stored), 0 busy, -1 nothing pending.
    virtual int32_t PollSync(int32_t* result) = 0;
    virtual int32_t Format() = 0;
    virtual int32_t FormatAsync() = 0;
    virtual bool IsFormatted() = 0;
    virtual int32_t Unformat() = 0;
    virtual int32_t ChangeDirectory(const std::string& name, char* previous) = 0;
    virtual int32_t ChangeDirectoryAsync(const std::string& name, char* previous) = 0;
    virtual int32_t ListDirectory(const std::string& pattern, std::list<std::string>& names, uint8_t* count) = 0;
    virtual int32_t MakeDirectory(const std::string& name) = 0;
    virtual int32_t MakeDirectoryAsync(const std::string& name) = 0;
    virtual int32_t Rename(const std::string& oldName, const std::string& newName) = 0;
    virtual int32_t RenameAsync(const std::string& oldName, const std::string& newName) = 0;
    virtual int32_t Open(int32_t* handle, const std::string& name, int32_t mode) = 0;
    virtual int32_t OpenAsync(const std::string& name, int32_t mode) = 0;
    virtual int32_t Close(int32_t handle) = 0;
    virtual int32_t CloseAsync(int32_t handle) = 0;
    virtual int32_t Read(int32_t* count, int32_t handle, void* buffer, int32_t size) = 0;
    virtual int32_t ReadAsync(int32_t handle, void* buffer, int32_t size) = 0;
    virtual int32_t Write(int32_t handle, const void* buffer, int32_t size) = 0;
    virtual int32_t WriteAsync(int32_t handle, const void* buffer, int32_t size) = 0;
    virtual int32_t Seek(int32_t handle, int32_t offset, int32_t origin) = 0;
    virtual int32_t SeekAsync(int32_t handle, int32_t offset, int32_t origin) = 0;
    virtual int32_t Delete(const std::string& name) = 0;
    virtual int32_t DeleteAsync(const std::string& name) = 0;

    uint8_t GetBackup() const { return mbBackup; }
    void SetBackup(uint8_t backup) { mbBackup = backup; }

    // Why the last operation that failed did, for its caller's message:
    // the step and the file where the layer knows them, and the card's
    // answer ("writing XGSave2: the card is full").
    const std::string& GetFailure() const { return mFailure; }

protected:
    void SetFailure(std::string why) { mFailure = std::move(why); }

private:
    // Writes placeholder and data with mode 0x200, then the CRC word over
    // the placeholder with mode 2. false at the first failing step.
    bool WriteCardFile(const std::string& name, const uint8_t* data, uint32_t size, uint32_t crc);
    // Puts the step before the failure the operation left; false.
    bool FailedStep(const std::string& step, const std::string& why);

    uint8_t mbBackup = 1;
    std::string mFailure;
};

// Open modes of the card library.
enum : int32_t { kCardOpenRead = 0x1, kCardOpenWrite = 0x2, kCardOpenCreate = 0x200 };

class CPs2MemCard : public CMemCard {
public:
    // What a loader knows of the data it reads back: true when the bytes
    // can be read whole, else false with why.
    using DataCheck = bool (*)(const uint8_t* data, uint32_t size, std::string& why);

    CPs2MemCard() = default;

    uint8_t LoadObject(const std::string& name, CStorage& storage) override;
    // As LoadObject, and a copy whose CRC holds but whose data the check
    // refuses counts as damaged as one whose CRC fails (the backup is
    // tried, and the main file rewritten from it).
    uint8_t LoadObject(const std::string& name, CStorage& storage, DataCheck check);
    uint32_t ReadFileTag(const std::string& name) override;
    uint8_t GetCardType() override { return uint8_t(mType); }
    uint32_t GetFreeClusters() override { return uint32_t(mFree); }
    int32_t Probe(int32_t port, int32_t slot, uint8_t* changed) override;
    int32_t PollSync(int32_t* result) override;
    int32_t Format() override;
    int32_t FormatAsync() override;
    bool IsFormatted() override { return mFormat == 1; }
    int32_t Unformat() override;
    int32_t ChangeDirectory(const std::string& name, char* previous) override;
    int32_t ChangeDirectoryAsync(const std::string& name, char* previous) override;
    int32_t ListDirectory(const std::string& pattern, std::list<std::string>& names, uint8_t* count) override;
    int32_t MakeDirectory(const std::string& name) override;
    int32_t MakeDirectoryAsync(const std::string& name) override;
    int32_t Rename(const std::string& oldName, const std::string& newName) override;
    int32_t RenameAsync(const std::string& oldName, const std::string& newName) override;
    int32_t Open(int32_t* handle, const std::string& name, int32_t mode) override;
    int32_t OpenAsync(const std::string& name, int32_t mode) override;
    int32_t Close(int32_t handle) override;
    int32_t CloseAsync(int32_t handle) override;
    int32_t Read(int32_t* count, int32_t handle, void* buffer, int32_t size) override;
    int32_t ReadAsync(int32_t handle, void* buffer, int32_t size) override;
    int32_t Write(int32_t handle, const void* buffer, int32_t size) override;
    int32_t WriteAsync(int32_t handle, const void* buffer, int32_t size) override;
    int32_t Seek(int32_t handle, int32_t offset, int32_t origin) override;
    int32_t SeekAsync(int32_t handle, int32_t offset, int32_t origin) override;
    int32_t Delete(const std::string& name) override;
    int32_t DeleteAsync(const std::string& name) override;

    int32_t GetPort() const { return mPort; }

    // The information results recorded per port (tests start afresh).
    static void ResetLastInfoResults();

private:
    bool IsMemoryCard() const { return mType == 2; }
    // false, with the failure of a request made without a memory card.
    bool NotAMemoryCard();
    // The result of an issued request; a failure is recorded with what the
    // card's host files showed.
    int32_t Finish(int32_t accepted);
    // One file's data when its CRC holds and the check (when given) takes
    // it: 1 loaded into the storage.
    uint8_t LoadCopy(const std::string& name, CStorage& storage, DataCheck check);

    int32_t mPort = 0;
    int32_t mSlot = 0;
    int32_t mType = 0;
    int32_t mFree = 0;
    int32_t mFormat = 0;
    // What the card's host files showed at the last probe (damaged
    // bookkeeping, a link refused), for a socket that then reads as empty.
    std::string mProbeProblem;
};
