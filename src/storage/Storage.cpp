#include "storage/Storage.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "core/Utilities.h"
#include "core/Value.h"
#include "core/ValueList.h"

namespace {
constexpr uint32_t kTransferChunk = 32768;
constexpr size_t kReadUntilChunk = 126;
constexpr size_t kFormatBuffer = 1024;

// Formats into a bounded buffer; a text that does not fit is cut.
std::string FormatBounded(const char* format, va_list args)
{
    char buffer[kFormatBuffer];
    int result = std::vsnprintf(buffer, sizeof buffer, format, args);
    if (result < 0) buffer[0] = '\0';
    return std::string(buffer);
}
}  // namespace

CStorage::~CStorage() = default;

int32_t CStorage::Open() { return kStorageOK; }
int32_t CStorage::Close() { return kStorageOK; }

int32_t CStorage::ReadByte(uint8_t& value)
{
    uint8_t byte = 0;
    uint32_t count = 1;
    if (Read(&byte, count) != kStorageOK || count != 1) return kStorageFailed;
    value = byte;
    return kStorageOK;
}

int32_t CStorage::ReadWord(uint16_t& value)
{
    uint8_t bytes[2] = {};
    uint32_t count = 2;
    if (Read(bytes, count) != kStorageOK || count != 2) return kStorageFailed;
    value = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
    return kStorageOK;
}

int32_t CStorage::ReadDword(uint32_t& value)
{
    uint8_t bytes[4] = {};
    uint32_t count = 4;
    if (Read(bytes, count) != kStorageOK || count != 4) return kStorageFailed;
    value = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    return kStorageOK;
}

int32_t CStorage::ReadLine(std::string& out)
{
    out.clear();
    for (;;) {
        uint8_t byte = 0;
        int32_t result = ReadByte(byte);
        if (result != kStorageOK) return result;
        if (byte == 0) return kStorageOK;
        out.push_back(static_cast<char>(byte));
    }
}

int32_t CStorage::ReadUntil(std::string& out, char delimiter, bool replace)
{
    // A store whose bytes are in memory hands the text over at once.
    if (const uint8_t* direct = GetDirectPointer()) {
        const uint32_t position = GetPosition();
        const uint32_t size = GetSize();
        const size_t remaining = size > position ? size - position : 0;
        size_t length = remaining;
        if (const void* at = std::memchr(direct, static_cast<unsigned char>(delimiter), remaining))
            length = static_cast<size_t>(static_cast<const uint8_t*>(at) - direct);
        if (const void* nul = std::memchr(direct, 0, length))
            length = static_cast<size_t>(static_cast<const uint8_t*>(nul) - direct);
        const char* text = reinterpret_cast<const char*>(direct);
        if (replace) out.assign(text, length);
        else out.append(text, length);
        Seek(position + static_cast<uint32_t>(length < remaining ? length + 1 : length));
        return kStorageOK;
    }
    // Collected in chunks; the first hand-over decides replace or append.
    std::string chunk;
    chunk.reserve(kReadUntilChunk);
    bool first = true;
    auto handOver = [&]() {
        if (first && replace) out = chunk;
        else out += chunk;
        first = false;
        chunk.clear();
    };
    for (;;) {
        uint8_t byte = 0;
        if (ReadByte(byte) != kStorageOK) break;
        if (byte == static_cast<uint8_t>(delimiter) || byte == 0) break;
        chunk.push_back(static_cast<char>(byte));
        if (chunk.size() == kReadUntilChunk) handOver();
    }
    handOver();
    return kStorageOK;
}

int32_t CStorage::CopyFrom(CStorage& source, uint32_t count)
{
    if (count == 0) return kStorageOK;
    const uint32_t sourcePosition = source.GetPosition();
    const uint32_t sourceSize = source.GetSize();
    const uint32_t remaining = sourceSize > sourcePosition ? sourceSize - sourcePosition : 0;
    if (count == kCopyAll) {
        count = remaining;
        if (count == 0) return kStorageOK;
    }

    int32_t result = kStorageOK;
    if (const uint8_t* direct = source.GetDirectPointer()) {
        // The direct pointer covers only the source's own bytes: never write
        // from beyond them.
        const uint32_t n = std::min(count, remaining);
        if (n > 0) result = Write(direct, n);
        if (result == kStorageOK && n < count) result = kStorageFailed;
    } else {
        std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[std::min(count, kTransferChunk)]);
        if (!buffer) return kStorageOutOfMemory;
        uint32_t left = count;
        while (left > 0) {
            uint32_t got = std::min(left, kTransferChunk);
            result = source.Read(buffer.get(), got);
            if (result != kStorageOK) break;
            if (got == 0) {
                // The source has nothing more to give: stop rather than ask forever.
                result = kStorageFailed;
                break;
            }
            result = Write(buffer.get(), got);
            if (result != kStorageOK) break;
            left -= std::min(got, left);
        }
    }
    source.Seek(sourcePosition);
    return result;
}

int32_t CStorage::CopyContents(CStorage& source)
{
    const uint32_t sourcePosition = source.GetPosition();
    source.SeekToStart();
    SeekToStart();
    int32_t result = CopyFrom(source, kCopyAll);
    if (result == kStorageOK) SetSize(GetPosition());
    source.Seek(sourcePosition);
    return result;
}

int32_t CStorage::WriteValue(const CValue& value)
{
    const uint8_t kind = value.GetType();
    Write(&kind, 1);
    switch (kind) {
    case kValueEmpty:
    case kValueInvalid:
        return kStorageOK;
    case kValueString: {
        const std::string& text = value.AsString();
        return Write(text.c_str(), static_cast<uint32_t>(text.size() + 1));
    }
    case kValueBool: {
        const uint8_t byte = value.AsBool() ? 1 : 0;
        return Write(&byte, 1);
    }
    case kValueChar:
    case kValueUChar: {
        const uint8_t byte = value.AsUChar();
        return Write(&byte, 1);
    }
    case kValueShort:
    case kValueUShort: {
        const uint16_t word = value.AsUShort();
        const uint8_t bytes[2] = {uint8_t(word), uint8_t(word >> 8)};
        return Write(bytes, 2);
    }
    case kValueLong:
    case kValueULong:
    case kValueFloat: {
        uint32_t dword = value.AsULong();
        if (kind == kValueFloat) {
            const float number = value.AsFloat();
            std::memcpy(&dword, &number, 4);
        }
        const uint8_t bytes[4] = {uint8_t(dword), uint8_t(dword >> 8), uint8_t(dword >> 16), uint8_t(dword >> 24)};
        return Write(bytes, 4);
    }
    default:
        return kStorageValueNotStorable;
    }
}

int32_t CStorage::WriteLine(const std::string& text)
{
    int32_t result = Write(text.data(), static_cast<uint32_t>(text.size()));
    if (result != kStorageOK) return result;
    const uint8_t lf = 0x0A;
    return Write(&lf, 1);
}

int32_t CStorage::PrintLine(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = FormatBounded(format, args);
    va_end(args);
    return WriteLine(text);
}

int32_t CStorage::PrintfWithNul(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = FormatBounded(format, args);
    va_end(args);
    return Write(text.c_str(), static_cast<uint32_t>(text.size() + 1));
}

int32_t CStorage::Printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = FormatBounded(format, args);
    va_end(args);
    return Write(text.data(), static_cast<uint32_t>(text.size()));
}

uint8_t* CStorage::GetDirectPointer() { return nullptr; }
bool CStorage::HasDirectAccess() const { return false; }

uint32_t CStorage::Checksum(uint32_t count)
{
    const uint32_t position = GetPosition();
    const uint32_t size = GetSize();
    uint32_t n = size > position ? size - position : 0;
    if (count != 0) n = std::min(count, n);

    uint32_t sum = 0;
    for (uint32_t i = 0; i < n / 4; ++i) {
        uint32_t word = 0;
        if (ReadDword(word) != kStorageOK) break;
        sum += word;
    }
    uint32_t tail = 0;
    for (uint32_t i = 0; i < n % 4; ++i) {
        uint8_t byte = 0;
        if (ReadByte(byte) != kStorageOK) break;
        tail += static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(byte))) << (8 * i);
    }
    sum += tail;
    Seek(position);
    return sum;
}

bool CStorage::IsEndOfData() const { return GetPosition() >= GetSize(); }

int32_t CStorage::ReadValue(CValue& value)
{
    value.Clear();
    uint8_t kind = 0;
    ReadByte(kind);
    int32_t result = kStorageOK;
    switch (kind) {
    case kValueString: {
        std::string text;
        result = ReadLine(text);
        if (result == kStorageOK) value.SetString(text);
        break;
    }
    case kValueBool:
    case kValueChar:
    case kValueUChar: {
        uint8_t byte = 0;
        result = ReadByte(byte);
        if (result != kStorageOK) break;
        if (kind == kValueBool) value.SetBool(byte != 0);
        else if (kind == kValueChar) value.SetChar(static_cast<char>(byte));
        else value.SetUChar(byte);
        break;
    }
    case kValueShort:
    case kValueUShort: {
        uint16_t word = 0;
        result = ReadWord(word);
        if (result != kStorageOK) break;
        if (kind == kValueShort) value.SetShort(static_cast<int16_t>(word));
        else value.SetUShort(word);
        break;
    }
    case kValueLong:
    case kValueULong:
    case kValueFloat: {
        uint32_t dword = 0;
        result = ReadDword(dword);
        if (result != kStorageOK) break;
        if (kind == kValueLong) {
            value.SetLong(static_cast<int32_t>(dword));
        } else if (kind == kValueULong) {
            value.SetULong(dword);
        } else {
            float number = 0.0f;
            std::memcpy(&number, &dword, 4);
            value.SetFloat(number);
        }
        break;
    }
    default:
        break;  // kinds without a payload, and kinds that cannot be stored
    }
    return result;
}

int32_t ReadKeyValueLines(CStorage& source, CKeyValueMap& out)
{
    if (!source.IsOpen()) return kStorageFailed;
    out.clear();
    std::string line;
    CValueList parts;
    while (!source.IsEndOfData()) {
        const uint32_t before = source.GetPosition();
        int32_t result = source.ReadUntil(line, '\r', false);
        if (result != kStorageOK) return result;
        TrimLeft(line);
        TrimRight(line);
        parts.Split(line, '=', 1, 1);
        if (line.compare(0, 2, "//") != 0 && parts.GetCount() == 2) {
            // Equal keys stay in file order: the new entry goes in right
            // after the last entry of its key (a hint of an equal key puts it
            // there).
            std::string key = parts.GetAt(0).ToString();
            NormalizeKey(key);
            auto range = out.equal_range(key);
            if (range.first == range.second) {
                out.emplace(std::move(key), parts.GetAt(1));
            } else {
                auto last = range.first;
                for (auto it = range.first; it != range.second; ++it) last = it;
                out.emplace_hint(last, std::move(key), parts.GetAt(1));
            }
        }
        uint8_t next = 0;
        if (source.ReadByte(next) == kStorageOK && next != 0x0A) line.assign(1, static_cast<char>(next));
        else line.clear();
        // A store that neither delivers nor ends would keep us here for ever.
        if (source.GetPosition() == before && !source.IsEndOfData()) return kStorageFailed;
    }
    return kStorageOK;
}

int32_t WriteTextRecord(CStorage& storage, const std::string& text)
{
    return storage.Write(text.c_str(), static_cast<uint32_t>(text.size() + 1));
}

int32_t WriteByteRecord(CStorage& storage, uint8_t value) { return storage.Write(&value, 1); }

int32_t WriteDwordRecord(CStorage& storage, uint32_t value)
{
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    return storage.Write(bytes, 4);
}

int32_t WriteFloatRecord(CStorage& storage, float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return WriteDwordRecord(storage, bits);
}

int32_t ReadFloatRecord(CStorage& storage, float& value)
{
    uint32_t bits = 0;
    const int32_t result = storage.ReadDword(bits);
    if (result != kStorageOK) return result;
    std::memcpy(&value, &bits, sizeof value);
    return kStorageOK;
}

int32_t ReadValueRecord(CStorage& storage, CValue& value)
{
    const uint32_t before = storage.GetPosition();
    const int32_t result = storage.ReadValue(value);
    if (result != kStorageOK) return result;
    // Not even the kind byte came.
    if (storage.GetPosition() == before) {
        value.Clear();
        return kStorageFailed;
    }
    return kStorageOK;
}
