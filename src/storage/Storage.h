#pragma once
// CStorage is the one byte-stream interface of the program: disc files, host
// files, memory blocks and package items are all read and written through
// it, and a reader never knows which kind it holds. A store is made closed,
// opened, used, closed and deleted by whoever created it; every operation on
// a closed store answers kStorageNotOpen unless the store says otherwise.
// Multi-byte values are little-endian.
#include <cstdint>
#include <string>
#include <unordered_map>

class CValue;

// Result codes of the storage layer (0 is success).
enum : int32_t {
    kStorageOK = 0,
    kStorageFailed = 1,             // short read, already open, bad mode, not in a package
    kStorageNotSupported = 2,       // an operation a package or store kind does not offer
    kStorageOutOfMemory = 100,
    kStorageFileNotFound = 102,     // cannot be found or opened, or empty
    kStorageNoPackageFileName = 108,
    kStorageValueNotStorable = 1000,
    kStorageNotOpen = 1001,
    kStorageUnsupported = 1002,     // writing a read-only file store; changing an outside buffer
    kSubStorageWriteCut = 1501,
    kSubStorageCannotResize = 1502,
    kSubStorageNoChecksum = 1503,
    kSubStorageCannotCopy = 1504,
    kSubStorageSeekOutside = 1505,
    kPackageItemExists = 8200,
    kPackageReadOnly = 8201,
    kPackageItemEmpty = 8202,
};

// Open-mode bits of the file-backed stores. Callers pass 1 (create for
// writing), 2 (existing, read-write), 6 (existing, read-only), 17 (logs) and
// 20 (the command-line file).
enum : uint32_t {
    kOpenWrite = 1,       // read and write, creating the file when it is missing
    kOpenMustExist = 2,
    kOpenReadOnly = 4,
    kOpenDirect = 16,     // reads go straight to the file, not through the window
};

// CopyFrom's count for "all that remains in the source".
constexpr uint32_t kCopyAll = 0xFFFFFFFFu;

class CStorage {
public:
    CStorage() = default;
    CStorage(const CStorage&) = delete;
    CStorage& operator=(const CStorage&) = delete;
    virtual ~CStorage();

    // Name and mode were given at construction.
    virtual int32_t Open();
    virtual int32_t Close();
    virtual int32_t SeekToStart() = 0;
    virtual int32_t Seek(uint32_t position) = 0;
    virtual int32_t SeekToEnd() = 0;
    // count: bytes wanted in, bytes delivered out.
    virtual int32_t Read(void* buffer, uint32_t& count) = 0;
    // 0 when every byte came, else 1.
    virtual int32_t ReadByte(uint8_t& value);
    virtual int32_t ReadWord(uint16_t& value);
    virtual int32_t ReadDword(uint32_t& value);
    // A NUL-terminated string; 1 when the data ends first (the text read so
    // far stays in the output).
    virtual int32_t ReadLine(std::string& out);
    // Text up to the delimiter or a NUL (both consumed, not stored). With
    // replace the output is replaced, else appended to. Always 0.
    virtual int32_t ReadUntil(std::string& out, char delimiter, bool replace);
    virtual int32_t SetSize(uint32_t size) = 0;
    virtual int32_t Write(const void* data, uint32_t count) = 0;
    // Copies count bytes (kCopyAll: the rest) from the source's position
    // here; the source's position is left where it was.
    virtual int32_t CopyFrom(CStorage& source, uint32_t count);
    // Replaces this storage's contents with all of the source.
    virtual int32_t CopyContents(CStorage& source);
    // The kind byte, then the payload; kStorageValueNotStorable for kinds
    // that cannot be stored.
    virtual int32_t WriteValue(const CValue& value);
    // The text, then one LF.
    virtual int32_t WriteLine(const std::string& text);
    // Formatted writers; the formatted text is cut at 1023 characters.
    virtual int32_t PrintLine(const char* format, ...) __attribute__((format(printf, 2, 3)));
    virtual int32_t PrintfWithNul(const char* format, ...) __attribute__((format(printf, 2, 3)));
    virtual int32_t Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The byte at the position in memory, or null when the store has none.
    virtual uint8_t* GetDirectPointer();
    virtual bool HasDirectAccess() const;
    // Sum of little-endian words from the position (count 0: to the end),
    // the tail bytes sign-extended; the position is kept.
    virtual uint32_t Checksum(uint32_t count);
    virtual uint32_t GetSize() const = 0;
    virtual uint32_t GetPosition() const = 0;
    virtual bool IsOpen() const = 0;
    virtual bool IsEndOfData() const;

    // Reads one tagged value as WriteValue wrote it; the value is left empty
    // on failure or for kinds without a payload.
    int32_t ReadValue(CValue& value);
};

// Pieces of record formats (class files and the records they carry):
// a text followed by one zero byte, one byte, a little-endian 32-bit word
// and a 32-bit float of that layout. Each answers the storage's result.
int32_t WriteTextRecord(CStorage& storage, const std::string& text);
int32_t WriteByteRecord(CStorage& storage, uint8_t value);
int32_t WriteDwordRecord(CStorage& storage, uint32_t value);
int32_t WriteFloatRecord(CStorage& storage, float value);
// 0 when all four bytes came, else 1 (the value is then untouched).
int32_t ReadFloatRecord(CStorage& storage, float& value);
// CStorage::ReadValue, except that data ending before the kind byte is a
// failure (1) and not an empty value: a record cut there must not pass
// for one that holds an empty value.
int32_t ReadValueRecord(CStorage& storage, CValue& value);

// Key and value lines of a text file: repeated keys are kept, a later entry
// after the earlier one.
using CKeyValueMap = std::unordered_multimap<std::string, CValue>;

// Reads CR LF text of key=value lines from the source's position into out
// (cleared first). Keys are trimmed and lower-cased, values typed from their
// text; lines beginning with "//" and lines that do not split into exactly
// two parts are skipped. 1 when the source is not open.
int32_t ReadKeyValueLines(CStorage& source, CKeyValueMap& out);
