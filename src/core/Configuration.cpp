#include "core/Configuration.h"

#include <new>

#include "core/ClassManager.h"
#include "core/Log.h"
#include "core/Utilities.h"
#include "platform/host/ShownText.h"

namespace {

constexpr const char* kConfigObjectName = "Config";

std::string WithoutTrailingSeparator(const std::string& path)
{
    if (!path.empty() && path.back() == '\\') return path.substr(0, path.size() - 1);
    return path;
}

// The key path relative to the configuration key: the base and the '\'
// after it removed.
std::string RelativePath(const std::string& basePath, const std::string& keyPath)
{
    if (keyPath.size() <= basePath.size()) return std::string();
    return keyPath.substr(basePath.size() + 1);
}

}  // namespace

CConfiguration::CConfiguration(const std::string& readOnlyKey, const std::string& readWriteKey)
    : m_readOnlyKey(WithoutTrailingSeparator(readOnlyKey)),
      m_readWriteKey(WithoutTrailingSeparator(readWriteKey))
{
    CClassManager* manager = GetClassManager();
    if (manager && !manager->FindObject(kConfigObjectName)) {
        manager->RegisterObject(kConfigObjectName, this);
        m_ucRegistered = 1;
    }
}

CConfiguration::~CConfiguration()
{
    Save();
    ClearTrees();
    if (m_ucRegistered) {
        CClassManager* manager = GetClassManager();
        if (manager) manager->UnregisterObject(kConfigObjectName);
    }
}

bool CConfiguration::IsKindOf(uint32_t classID) const { return classID == kClassID || CZOVObject::IsKindOf(classID); }

void CConfiguration::Cleanup() { ClearTrees(); }

void CConfiguration::ClearTrees()
{
    m_readOnlyTree.clear();
    m_readWriteTree.clear();
}

const char* CConfiguration::GetPlatformValueName(uint32_t platformID)
{
    switch (platformID) {
    case 1:
    case 2:
        return "Windows 9x";
    case 3:
        return "Windows NT 4";
    case 4:
        return "Windows NT 5";
    case 5:
        return "Playstation 2";
    case 6:
        return "Xbox";
    case 7:
        return "Linux";
    case 8:
        return "Gamecube";
    default:
        return nullptr;
    }
}

int32_t CConfiguration::GetValue(const std::string& keyPath, const std::string& valueName, CValue& value,
                                 uint8_t source)
{
    if (!m_ucLoaded) Load();
    return FindValue(keyPath, valueName, value, source);
}

int32_t CConfiguration::GetSubkeyNames(const std::string& keyPath, std::list<std::string>& names, uint8_t source)
{
    if (!m_ucLoaded) Load();
    names.clear();
    const CConfigKeyRecord* record = nullptr;
    const int32_t result = FindKey(keyPath, record, source);
    if (result != 0) return result;
    names = record->subkeys;
    return 0;
}

int32_t CConfiguration::GetPlatformValue(const std::string& keyPath, CValue& value)
{
    const char* name = GetPlatformValueName(GetPlatformID());
    return GetValue(keyPath, name ? name : "", value, kConfigBoth);
}

int32_t CConfiguration::SetValue(const std::string&, const std::string&, const CValue&) { return kConfigNotSupported; }

int32_t CConfiguration::FindKey(const std::string& keyPath, const CConfigKeyRecord*& record, uint8_t& source)
{
    if (source == kConfigBoth || source == kConfigReadWrite) {
        const auto it = m_readWriteTree.find(keyPath);
        if (it != m_readWriteTree.end()) {
            record = &it->second;
            source = kConfigReadWrite;
            return 0;
        }
    }
    if (source == kConfigBoth || source == kConfigReadOnly) {
        const auto it = m_readOnlyTree.find(keyPath);
        if (it != m_readOnlyTree.end()) {
            record = &it->second;
            source = kConfigReadOnly;
            return 0;
        }
    }
    return kConfigKeyNotFound;
}

int32_t CConfiguration::FindValue(const std::string& keyPath, const std::string& valueName, CValue& value,
                                  uint8_t& source)
{
    const auto lookIn = [&](const CConfigTree& tree) -> bool {
        const auto key = tree.find(keyPath);
        if (key == tree.end()) return false;
        const auto found = key->second.values.find(valueName);
        if (found == key->second.values.end()) return false;
        value = found->second;
        return true;
    };
    if ((source == kConfigBoth || source == kConfigReadWrite) && lookIn(m_readWriteTree)) {
        source = kConfigReadWrite;
        return 0;
    }
    if ((source == kConfigBoth || source == kConfigReadOnly) && lookIn(m_readOnlyTree)) {
        source = kConfigReadOnly;
        return 0;
    }
    return kConfigValueNotFound;
}

void CConfiguration::Load()
{
    CFileRegistry registry(m_registryFile);
    Cleanup();
    m_ucRegistryRead = registry.GetTopLevelKeys().empty() ? 0 : 1;
    const int32_t readOnlyResult = LoadKey(HKeyLocalMachine(), m_readOnlyKey, m_readOnlyKey, m_readOnlyTree, registry);
    const int32_t readWriteResult =
        LoadKey(HKeyCurrentUser(), m_readWriteKey, m_readWriteKey, m_readWriteTree, registry);
    if (readOnlyResult != 0 && readWriteResult != 0) {
        Log(kLogWarning,
            "Could not load configuration values from read/write key \"%s\" or read-only key \"%s\". Err = %d",
            host::CShownText(m_readWriteKey).c_str(), host::CShownText(m_readOnlyKey).c_str(),
            static_cast<int>(readOnlyResult));
    }
    // There is no second attempt: a failed load leaves the trees as they are.
    m_ucLoaded = 1;
}

int32_t CConfiguration::LoadKey(const CFileRegistryKey& root, const std::string& basePath,
                                const std::string& keyPath, CConfigTree& tree, CFileRegistry& registry)
{
    try {
        CFileRegistryKey key;
        if (registry.OpenSubkey(root, keyPath, key) != 0) {
            m_ucMissing = 1;
            // A record already loaded under the empty path is kept.
            CConfigKeyRecord empty;
            empty.values.emplace(std::string(), CValue());
            tree.emplace(std::string(), std::move(empty));
            return 0;
        }

        // The key's values in one pass (asking them by index would walk the
        // value map once per value).
        const CFileRegistryNode* node = registry.FindKey(key.GetPath());
        if (!node) return 1;
        CConfigKeyRecord record;
        record.values.emplace(std::string(), CValue());
        for (const auto& [name, value] : node->values) record.values.insert_or_assign(record.values.end(), name, value);
        CConfigKeyRecord& stored = tree[RelativePath(basePath, keyPath)];
        stored = std::move(record);

        uint32_t subkeyCount = 0;
        if (key.GetSubkeyCount(subkeyCount) != 0) subkeyCount = 0;
        int32_t result = 0;
        for (uint32_t i = 0; i < subkeyCount; ++i) {
            std::string name;
            const int32_t enumResult = key.EnumSubkey(i, name);
            if (enumResult != 0) {
                Log(kLogWarning, "Could not load retrieve subkey name from key \"%s\". Err = %d",
                    host::CShownText(keyPath).c_str(), static_cast<int>(enumResult));
                continue;
            }
            const std::string subkeyPath = keyPath + "\\" + name;
            result = LoadKey(root, basePath, subkeyPath, tree, registry);
            if (result != 0) break;
            stored.subkeys.push_back(RelativePath(basePath, subkeyPath));
        }
        return result;
    } catch (const std::bad_alloc&) {
        return kConfigOutOfMemory;
    }
}

int32_t CConfiguration::Save() { return m_ucMissing ? kConfigNotSupported : 0; }
