#pragma once
// CConfiguration is the engine's settings service, found under "Config".
// On first use it copies two keys of the registry file with all their
// subkeys into memory: a read-only tree (under "HKEY_LOCAL_MACHINE") and a
// read/write tree (under "HKEY_CURRENT_USER"), and answers values by key and
// name from either or both. Nothing is ever written back on this platform.
#include <cstdint>
#include <list>
#include <map>
#include <string>

#include "core/FileRegistry.h"
#include "core/Value.h"
#include "core/ZOVObject.h"

// Which tree a lookup asks: the read/write one is asked first.
enum : uint8_t {
    kConfigReadOnly = 1,
    kConfigReadWrite = 2,
    kConfigBoth = 3,
};

// Result codes.
enum : int32_t {
    kConfigNotSupported = 2,
    kConfigOutOfMemory = 100,
    kConfigValueNotFound = 0x0F000064,
    kConfigKeyNotFound = 0x0F000065,
};

// One key of a tree: its values (the empty name is the default value) and
// the relative paths of its direct subkeys in registry order.
struct CConfigKeyRecord {
    std::map<std::string, CValue, CNoCaseLess> values;
    std::list<std::string> subkeys;
};

// Relative key path ("" the configuration key, "Sound\Stream" below it).
using CConfigTree = std::map<std::string, CConfigKeyRecord, CNoCaseLess>;

class CConfiguration : public CZOVObject {
public:
    static constexpr uint32_t kClassID = 0x0F000001;

    // Both paths lose one trailing '\'. Registers as "Config" unless that
    // name is taken.
    CConfiguration(const std::string& readOnlyKey, const std::string& readWriteKey);
    ~CConfiguration() override;
    CConfiguration(const CConfiguration&) = delete;
    CConfiguration& operator=(const CConfiguration&) = delete;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override;
    // Empties both trees.
    void Cleanup() override;

    // The lookups used across the program; each loads on first use.
    // 0 or kConfigValueNotFound.
    int32_t GetValue(const std::string& keyPath, const std::string& valueName, CValue& value, uint8_t source);
    // 0 or kConfigKeyNotFound; the list is emptied first.
    int32_t GetSubkeyNames(const std::string& keyPath, std::list<std::string>& names, uint8_t source);
    // The value named after the running platform, from both trees.
    int32_t GetPlatformValue(const std::string& keyPath, CValue& value);
    // Nothing is written on this platform: always kConfigNotSupported.
    int32_t SetValue(const std::string& keyPath, const std::string& valueName, const CValue& value);

    // Lookups without loading; source in, the tree that answered out (1 or 2).
    int32_t FindValue(const std::string& keyPath, const std::string& valueName, CValue& value, uint8_t& source);
    int32_t FindKey(const std::string& keyPath, const CConfigKeyRecord*& record, uint8_t& source);

    // Reads the registry file and copies both keys; runs once, whatever
    // the outcome.
    void Load();
    void ClearTrees();

    const std::string& GetReadOnlyKey() const { return m_readOnlyKey; }
    const std::string& GetReadWriteKey() const { return m_readWriteKey; }
    bool IsLoaded() const { return m_ucLoaded != 0; }
    bool IsKeyMissing() const { return m_ucMissing != 0; }
    // Whether the registry file was read and held keys (a failed read has
    // said why already).
    bool WasRegistryRead() const { return m_ucRegistryRead != 0; }

    // The platform value names by platform number; null for unknown numbers.
    static const char* GetPlatformValueName(uint32_t platformID);

private:
    int32_t LoadKey(const CFileRegistryKey& root, const std::string& basePath, const std::string& keyPath,
                    CConfigTree& tree, CFileRegistry& registry);
    // Writes nothing: 2 when a key was missing at load, else 0.
    int32_t Save();

    std::string m_registryFile;
    std::string m_readOnlyKey;
    std::string m_readWriteKey;
    CConfigTree m_readOnlyTree;
    CConfigTree m_readWriteTree;
    uint8_t m_ucLoaded = 0;
    uint8_t m_ucMissing = 0;
    uint8_t m_ucRegistryRead = 0;
    uint8_t m_ucRegistered = 0;
};
