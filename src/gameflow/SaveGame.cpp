#include "gameflow/SaveGame.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/Configuration.h"
#include "core/Log.h"
#include "core/Value.h"
#include "gameflow/Icon.h"
#include "gameflow/MemCard.h"
#include "gameflow/MissionStats.h"
#include "script/SaveGameVars.h"
#include "storage/MemoryStore.h"
#include "storage/ResourceManager.h"

namespace {

constexpr uint8_t kBodyVersion = 2;
constexpr const char* kEmptySlotMission = "r01";

uint8_t Byte(CStorage& storage, bool& ok)
{
    uint8_t value = 0;
    if (storage.ReadByte(value) != 0) ok = false;
    return value;
}

// A text with its terminating zero inside the body.
bool ReadText(CStorage& storage, std::string& text)
{
    std::string read;
    if (storage.ReadLine(read) != 0) return false;
    text = read;
    return true;
}

int32_t WriteText(CStorage& storage, const std::string& text)
{
    return storage.Write(text.c_str(), uint32_t(text.size() + 1));
}

// A fresh 4096-byte body of zeros, positioned at its start.
int32_t StartBody(CStorage& storage)
{
    int32_t result = storage.SetSize(0);
    if (result == 0) result = storage.SetSize(kSaveBodySize);
    if (result == 0) result = storage.SeekToStart();
    return result;
}

// The version after a rewind; 0 when the body is empty.
uint8_t ReadVersion(CStorage& storage)
{
    storage.SeekToStart();
    bool ok = true;
    const uint8_t version = Byte(storage, ok);
    return ok ? version : 0;
}

// Bytes of a mission statistics record after its name.
constexpr uint32_t kStatsRecordBytes = 7;

// Walks a body's records as the readers read them, refusing what they would
// read past the end, and names of bytes that are no printable text.
class CBodyCheck {
public:
    CBodyCheck(const uint8_t* body, uint32_t size) : mBody(body), mSize(size) {}

    bool Whole(std::string& why)
    {
        uint8_t version = 0, inUse = 0;
        if (!Byte(version, "the version") || !Byte(inUse, "the in-use flag")) return Fail(why);
        if (version != 1 && version != 2) return Fail(why, "its version is " + std::to_string(version));
        if (inUse > 1) return Fail(why, "its in-use flag is " + std::to_string(inUse));
        if (!Text("the save's name", false) || (version == 2 && !Text("the mission marker", false))) return Fail(why);
        uint8_t count = 0;
        if (!Byte(count, "the count of variables")) return Fail(why);
        for (uint32_t i = 0; i < count; ++i)
            if (!Text("the variable name", true) || !Value()) return Fail(why);
        if (!Byte(count, "the count of mission records")) return Fail(why);
        for (uint32_t i = 0; i < count; ++i)
            if (!Text("the mission record name", false) || !Skip(kStatsRecordBytes, "a mission record"))
                return Fail(why);
        return true;
    }

private:
    bool Fail(std::string& why, const std::string& problem = std::string())
    {
        why = problem.empty() ? mProblem : problem;
        return false;
    }
    bool Short(const char* what)
    {
        mProblem = std::string(what) + " at byte " + std::to_string(mAt) + " runs past the body's " +
                   std::to_string(mSize) + " bytes";
        return false;
    }
    bool Byte(uint8_t& value, const char* what)
    {
        if (mAt >= mSize) return Short(what);
        value = mBody[mAt++];
        return true;
    }
    bool Skip(uint32_t bytes, const char* what)
    {
        if (mSize - mAt < bytes) return Short(what);
        mAt += bytes;
        return true;
    }
    // A text ended by its zero inside the body, of printable characters.
    bool Text(const char* what, bool nonEmpty)
    {
        const uint32_t start = mAt;
        const void* zero = std::memchr(mBody + start, 0, mSize - start);
        if (!zero) return Short(what);
        const auto end = uint32_t(static_cast<const uint8_t*>(zero) - mBody);
        if (nonEmpty && end == start) {
            mProblem = std::string(what) + " at byte " + std::to_string(start) + " is empty";
            return false;
        }
        for (uint32_t i = start; i < end; ++i) {
            if (mBody[i] < 0x20 || mBody[i] > 0x7E) {
                char byte[8];
                std::snprintf(byte, sizeof byte, "0x%02X", unsigned(mBody[i]));
                mProblem = std::string(what) + " at byte " + std::to_string(start) + " holds the byte " + byte;
                return false;
            }
        }
        mAt = end + 1;
        return true;
    }
    // A tagged value: its kind, and the payload of that kind.
    bool Value()
    {
        uint8_t kind = 0;
        if (!Byte(kind, "a variable's value")) return false;
        switch (kind) {
        case kValueEmpty:
        case kValueEnum:
        case kValueInvalid: return true;
        // A text value is shown in the log and handed to scripts: printable,
        // as the names are.
        case kValueString: return Text("a variable's text", false);
        case kValueBool:
        case kValueChar:
        case kValueUChar: return Skip(1, "a variable's value");
        case kValueShort:
        case kValueUShort: return Skip(2, "a variable's value");
        case kValueLong:
        case kValueULong:
        case kValueFloat: return Skip(4, "a variable's value");
        default:
            mProblem = "a variable's value at byte " + std::to_string(mAt - 1) + " is of the unknown kind " +
                       std::to_string(kind);
            return false;
        }
    }

    const uint8_t* mBody;
    uint32_t mSize;
    uint32_t mAt = 0;
    std::string mProblem;
};

// The body's bytes from its start: in place when the storage holds them in
// memory, else copied; null when there are none or they cannot be read.
const uint8_t* BodyBytes(CStorage& storage, std::vector<uint8_t>& copy)
{
    storage.SeekToStart();
    if (const uint8_t* bytes = storage.GetDirectPointer()) return bytes;
    copy.resize(storage.GetSize());
    uint32_t count = uint32_t(copy.size());
    const bool read = !copy.empty() && storage.Read(copy.data(), count) == 0 && count == copy.size();
    storage.SeekToStart();
    return read ? copy.data() : nullptr;
}

// The variable block from the position holds its whole count of records.
bool VariablesAreWhole(CStorage& storage)
{
    const uint32_t start = storage.GetPosition();
    bool ok = true;
    const uint8_t count = Byte(storage, ok);
    for (uint32_t i = 0; ok && i < count; ++i) {
        std::string name;
        CValue value;
        ok = ReadText(storage, name) && ReadValueRecord(storage, value) == 0;
    }
    storage.Seek(start);
    return ok;
}

}  // namespace

std::string GetProductCode(CConfiguration* configuration)
{
    std::string code = kDefaultProductCode;
    CValue value;
    if (configuration && configuration->GetValue("", "ProductCode", value, kConfigBoth) == 0 && !value.IsEmpty())
        code = value.ToString();
    std::transform(code.begin(), code.end(), code.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return code;
}

std::string GetSaveDirectory(const std::string& productCode) { return "/" + productCode; }

std::string GetSaveSlotFileName(const std::string& productCode, uint32_t slotIndex)
{
    if (slotIndex >= kSaveSlotCount) return std::string();
    return slotIndex == 0 ? productCode : "XGSave" + std::to_string(slotIndex + 1);
}

std::string GetSaveGameStoreName() { return "Vandrellion Save Game"; }

int32_t WriteSaveGame(const std::string& name, CStorage& storage, CSaveGameVars* variables, CMissionStats* stats)
{
    if (const int32_t result = StartBody(storage)) return result;
    std::string mission;
    bool allComplete = false;
    if (stats) stats->GetLowestIncompleteStoryMission(mission, allComplete);
    if (allComplete) mission += "all";
    Log(kLogInfo, "Lowest incomplete mission is %s.", mission.c_str());
    const uint8_t header[2] = {kBodyVersion, 1};
    storage.Write(header, 2);
    WriteText(storage, name);
    WriteText(storage, mission);
    int32_t result = 0;
    if (variables) {
        result = variables->WriteVariables(storage);
    } else {
        const uint8_t none = 0;
        storage.Write(&none, 1);
    }
    if (result == 0 && stats) result = stats->WriteSaveData(storage);
    return result;
}

bool CheckSaveBody(const uint8_t* body, uint32_t size, std::string& why)
{
    if (size < kSaveBodySize) {
        why = "its body is " + std::to_string(size) + " bytes long, where a save body holds " +
              std::to_string(kSaveBodySize);
        return false;
    }
    return CBodyCheck(body, size).Whole(why);
}

int32_t ReadSaveGame(std::string& name, CStorage& storage, CSaveGameVars* variables, CMissionStats* stats)
{
    {
        std::vector<uint8_t> copy;
        const uint8_t* bytes = BodyBytes(storage, copy);
        std::string why;
        if (!bytes || !CBodyCheck(bytes, storage.GetSize()).Whole(why)) return 1;
    }
    const uint8_t version = ReadVersion(storage);
    bool ok = true;
    if ((version != 1 && version != 2) || Byte(storage, ok) != 1 || !ok) return 1;
    std::string read, mission;
    if (!ReadText(storage, read) || (version == 2 && !ReadText(storage, mission))) return 1;
    // A count beyond what the body holds restores nothing.
    if (!VariablesAreWhole(storage)) return 1;
    name = read;
    if (variables) {
        if (const int32_t result = variables->ReadVariables(storage)) return result;
    } else {
        bool whole = true;
        const uint8_t count = Byte(storage, whole);
        for (uint32_t i = 0; i < count; ++i) {
            std::string skippedName;
            CValue value;
            ReadText(storage, skippedName);
            ReadValueRecord(storage, value);
        }
    }
    return stats ? stats->ReadSaveData(storage) : 0;
}

uint8_t IsSaveSlotInUse(CStorage& storage)
{
    const uint8_t version = ReadVersion(storage);
    if (version != 1 && version != 2) return 0;
    bool ok = true;
    const uint8_t inUse = Byte(storage, ok);
    return ok ? inUse : 0;
}

void GetSaveSlotName(std::string& name, CStorage& storage)
{
    name.clear();
    bool ok = true;
    if (ReadVersion(storage) != 2) return;
    Byte(storage, ok);
    if (ok) ReadText(storage, name);
}

void GetSaveSlotMission(std::string& mission, CStorage& storage)
{
    mission.clear();
    bool ok = true;
    std::string name;
    if (ReadVersion(storage) != 2) return;
    Byte(storage, ok);
    if (ok && ReadText(storage, name)) ReadText(storage, mission);
}

int32_t RenameSaveGame(CStorage& storage, const std::string& name)
{
    if (ReadVersion(storage) != 2) return 0;
    bool ok = true;
    std::string old;
    Byte(storage, ok);
    if (!ok || !ReadText(storage, old)) return 1;
    CMemoryStore scratch;
    scratch.Open();
    if (const int32_t result = StartBody(scratch)) return result;
    const uint8_t header[2] = {kBodyVersion, 1};
    scratch.Write(header, 2);
    WriteText(scratch, name);
    int32_t result = scratch.CopyFrom(storage, kCopyAll);
    if (result != 0) return result;
    scratch.SeekToStart();
    storage.SeekToStart();
    return storage.CopyContents(scratch);
}

int32_t WriteEmptySaveGame(const std::string& name, CStorage& storage)
{
    if (const int32_t result = StartBody(storage)) return result;
    const uint8_t header[2] = {kBodyVersion, 0};
    storage.Write(header, 2);
    WriteText(storage, name);
    WriteText(storage, kEmptySlotMission);
    const uint8_t noRecords[2] = {0, 0};
    storage.Write(noRecords, 2);
    return 0;
}

uint16_t AsciiToCardCode(uint8_t c)
{
    if (c < 0x20 || c >= 0x7F) return 0;
    if (c >= '0' && c <= '9') return uint16_t(0x824F + (c - '0'));
    if (c >= 'A' && c <= 'Z') return uint16_t(0x8260 + (c - 'A'));
    if (c >= 'a' && c <= 'z') return uint16_t(0x8281 + (c - 'a'));
    static const struct {
        char c;
        uint16_t code;
    } kTable[] = {{' ', 0x8140},  {'!', 0x8149}, {'"', 0x8168}, {'#', 0x8194}, {'$', 0x8190}, {'%', 0x8193},
                  {'&', 0x8195},  {'\'', 0x8166}, {'(', 0x8169}, {')', 0x816A}, {'*', 0x8196}, {'+', 0x817B},
                  {',', 0x8143},  {'-', 0x817C}, {'.', 0x8144}, {'/', 0x815E}, {':', 0x8146}, {';', 0x8147},
                  {'<', 0x8171},  {'=', 0x8181}, {'>', 0x8172}, {'?', 0x8148}, {'@', 0x8197}, {'[', 0x816D},
                  {'\\', 0x818F}, {']', 0x816E}, {'^', 0x814F}, {'_', 0x8151}, {'`', 0x8165}, {'{', 0x816F},
                  {'|', 0x8162},  {'}', 0x8170}, {'~', 0x8150}};
    for (const auto& entry : kTable)
        if (entry.c == char(c)) return entry.code;
    return 0;
}

std::vector<uint8_t> ConvertTitleToCardText(const std::string& text)
{
    std::vector<uint8_t> codes;
    codes.reserve(2 * text.size() + 2);
    for (const char c : text) {
        const uint16_t code = AsciiToCardCode(uint8_t(c));
        codes.push_back(uint8_t(code >> 8));
        codes.push_back(uint8_t(code & 0xFF));
    }
    codes.push_back(0);
    codes.push_back(0);
    return codes;
}

int32_t CreateSaveGameData(CResourceManager& resources, const std::string& productCode, int32_t port,
                           uint8_t& cardPort)
{
    if (port != 0 && port != 1) return 1;
    CPs2MemCard card;
    if (card.Probe(port, 0, nullptr) != 0) return 1;
    const std::string directory = GetSaveDirectory(productCode);
    card.MakeDirectory(directory.substr(1));  // it may exist already
    if (card.ChangeDirectory(directory, nullptr) != 0) {
        LogDebugString("Unable to change directory.");
        return 1;
    }

    CPS2IconSysInfo iconSys(kIconFileName, kIconFileName, kIconFileName);
    CMemoryStore record;
    record.Open();
    iconSys.Write(record);
    int32_t handle = -1;
    if (card.Open(&handle, kIconSysName, kCardOpenCreate | kCardOpenWrite) != 0) {
        LogDebugString("Unable to open icon.sys.");
    } else {
        if (card.Write(handle, record.GetDirectPointer(), int32_t(record.GetSize())) != 0)
            LogDebugString("Unable to write out to icon.sys");
        else
            LogDebugString("Closing icon.sys.");
        card.Close(handle);
    }

    CResource* resource = nullptr;
    resources.GetResource(kIconFileName, resource, nullptr, nullptr);
    auto* icon = dynamic_cast<CIcon*>(resource);
    if (!icon) {
        if (resource) resources.ReleaseResource(resource);
        LogDebugString("Unable to find icon.");
        return 1;
    }
    bool iconWritten = false;
    if (card.Open(&handle, kIconFileName, kCardOpenCreate | kCardOpenWrite) == 0) {
        if (card.Write(handle, icon->GetData(), int32_t(icon->GetDataSize())) == 0) {
            LogDebugString("Closing icon.ico");
            iconWritten = true;
        } else {
            LogDebugString("Unable to write out icon.ico");
        }
        card.Close(handle);
    }
    resources.ReleaseResource(resource);
    if (!iconWritten) {
        LogDebugString("Unable to write icon.sys and icon.");
        return 1;
    }

    CMemoryStore body;
    body.Open();
    int32_t sized = body.SetSize(kSaveBodySize);
    WriteEmptySaveGame(std::string(32, ' '), body);
    if (sized == 0) sized = body.SetSize(kSaveBodySize);
    for (uint32_t slot = 0; slot < kSaveSlotCount; ++slot) {
        body.SeekToStart();
        if (!card.SaveObject(GetSaveSlotFileName(productCode, slot), body, 0)) break;
    }
    if (sized != 0) {
        LogDebugString("Unable to save games.");
        return sized;
    }
    cardPort = uint8_t(port);
    return 0;
}
