#pragma once
// CFileRegistry reads the registry file ("zov.reg", a "REGEDIT4" text of
// [key] lines and name=value lines) once, at construction, into a tree of
// keys it owns; lines qualified for another platform or medium are dropped.
// CFileRegistryKey is a handle on one key for reading its values and
// subkeys; it owns nothing and is valid only while its registry lives.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Value.h"

// h = h * 5 + (c with bit 0x20 cleared), from 0: the hash of key paths.
uint32_t HashKeyNoCase(const char* text);

// Orders and compares names without regard to (ASCII) case.
struct CNoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const;
};
struct CNoCaseEqual {
    bool operator()(const std::string& a, const std::string& b) const;
};
struct CNoCaseHash {
    size_t operator()(const std::string& s) const { return HashKeyNoCase(s.c_str()); }
};

// One key of the file: its full path as first written, its subkeys in the
// order first met and its values by name (the empty name is the default).
struct CFileRegistryNode {
    std::string path;
    CFileRegistryNode* pParent = nullptr;
    std::vector<CFileRegistryNode*> subkeys;
    std::map<std::string, CValue, CNoCaseLess> values;
};

class CFileRegistry;

class CFileRegistryKey {
public:
    CFileRegistryKey() = default;
    // A handle on a path without a registry: the predefined roots.
    explicit CFileRegistryKey(const std::string& path) : m_path(path) {}
    virtual ~CFileRegistryKey() { Close(); }

    // 0, or 1 when the handle has no registry or its key does not exist.
    int32_t Resolve();
    void Close();

    // 0, or 1 when the handle cannot be resolved.
    int32_t GetSubkeyCount(uint32_t& count);
    int32_t GetValueCount(uint32_t& count);
    // 0; 1 unresolved; 2 no value of that name ("" is the default value).
    int32_t QueryValue(const std::string& name, CValue& value);
    // 0; 1 unresolved; 2 past the last. Values go in case-insensitive name
    // order; subkeys in file order, named by the last component of their
    // path without any part from its last '.' on.
    int32_t EnumValue(uint32_t index, std::string& name, CValue& value);
    int32_t EnumSubkey(uint32_t index, std::string& name);

    const std::string& GetPath() const { return m_path; }
    CFileRegistry* GetRegistry() const { return m_pRegistry; }

private:
    friend class CFileRegistry;

    CFileRegistry* m_pRegistry = nullptr;
    CFileRegistryNode* m_pNode = nullptr;
    std::string m_path;
};

// The predefined roots; parents for CFileRegistry::OpenSubkey only.
const CFileRegistryKey& HKeyClassesRoot();
const CFileRegistryKey& HKeyCurrentConfig();
const CFileRegistryKey& HKeyCurrentUser();
const CFileRegistryKey& HKeyLocalMachine();
const CFileRegistryKey& HKeyUsers();

class CFileRegistry {
public:
    // Key lines nested deeper than this are refused (with a warning naming
    // the line) and the values under them skipped.
    static constexpr uint32_t kMaxKeyDepth = 256;

    // Keeps the name ("zov.reg" when empty) and reads the file at once.
    explicit CFileRegistry(const std::string& fileName = std::string());
    ~CFileRegistry();
    CFileRegistry(const CFileRegistry&) = delete;
    CFileRegistry& operator=(const CFileRegistry&) = delete;

    // 0 read; 1 when no store could be made, or the file cannot be opened
    // or stops being readable part-way (both logged; lines read before a
    // failing read are kept). Lines that cannot be understood are warned
    // about with their numbers and skipped.
    int32_t ReadFile(const std::string& fileName);
    // The node of a full path (case-insensitive), or null.
    CFileRegistryNode* FindKey(const std::string& path) const;
    // 0 with the handle set on the key parent\name, or 2 when there is none.
    int32_t OpenSubkey(const CFileRegistryKey& parent, const std::string& name, CFileRegistryKey& key);
    void Clear();

    const std::string& GetFileName() const { return m_fileName; }
    const std::vector<CFileRegistryNode*>& GetTopLevelKeys() const { return m_topLevel; }

    // Whether a line's platform qualifier is taken on the current medium.
    static bool IsQualifierAccepted(const std::string& qualifier);

private:
    struct SReadState;
    void ReadLine(std::string line, SReadState& state);
    CFileRegistryNode* ReadKeyLine(const std::string& line, uint32_t lineNumber);
    void ReadValueLine(const std::string& line, uint32_t lineNumber, CFileRegistryNode* key);

    std::string m_fileName;
    std::vector<CFileRegistryNode*> m_topLevel;
    std::vector<std::unique_ptr<CFileRegistryNode>> m_nodes;  // owns every node
    std::unordered_map<std::string, CFileRegistryNode*, CNoCaseHash, CNoCaseEqual> m_keys;
};
