#include "core/FileRegistry.h"

#include <cctype>
#include <cstdio>
#include <iterator>

#include "core/Log.h"
#include "core/StorageMedium.h"
#include "core/Utilities.h"
#include "core/ValueList.h"
#include "platform/host/ShownText.h"
#include "storage/FileProblem.h"
#include "storage/PlatformStore.h"

namespace {

char FoldCase(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// A '[' right after the qualifier makes a key line.
bool IsKeyLine(const std::string& line) { return !line.empty() && line[0] == '['; }

void Trim(std::string& s)
{
    TrimLeft(s);
    TrimRight(s);
}

// "dword:" and eight hexadecimal digits.
constexpr size_t kDwordTextLength = 14;

}  // namespace

uint32_t HashKeyNoCase(const char* text)
{
    uint32_t h = 0;
    for (const char* p = text; p && *p; ++p) h = h * 5 + (static_cast<uint8_t>(*p) & ~0x20u);
    return h;
}

bool CNoCaseLess::operator()(const std::string& a, const std::string& b) const
{
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const char x = FoldCase(a[i]);
        const char y = FoldCase(b[i]);
        if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    return a.size() < b.size();
}

bool CNoCaseEqual::operator()(const std::string& a, const std::string& b) const
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldCase(a[i]) != FoldCase(b[i])) return false;
    return true;
}

// ---------------------------------------------------------------------------
// Handles

int32_t CFileRegistryKey::Resolve()
{
    if (!m_pRegistry) return 1;
    if (!m_pNode) m_pNode = m_pRegistry->FindKey(m_path);
    return m_pNode ? 0 : 1;
}

void CFileRegistryKey::Close()
{
    m_pRegistry = nullptr;
    m_pNode = nullptr;
    m_path.clear();
}

int32_t CFileRegistryKey::GetSubkeyCount(uint32_t& count)
{
    if (Resolve() != 0) return 1;
    count = static_cast<uint32_t>(m_pNode->subkeys.size());
    return 0;
}

int32_t CFileRegistryKey::GetValueCount(uint32_t& count)
{
    if (Resolve() != 0) return 1;
    count = static_cast<uint32_t>(m_pNode->values.size());
    return 0;
}

int32_t CFileRegistryKey::QueryValue(const std::string& name, CValue& value)
{
    if (Resolve() != 0) return 1;
    const auto it = m_pNode->values.find(name);
    if (it == m_pNode->values.end()) return 2;
    value = it->second;
    return 0;
}

int32_t CFileRegistryKey::EnumValue(uint32_t index, std::string& name, CValue& value)
{
    if (Resolve() != 0) return 1;
    if (index >= m_pNode->values.size()) return 2;
    auto it = m_pNode->values.begin();
    std::advance(it, index);
    name = it->first;
    value = it->second;
    return 0;
}

int32_t CFileRegistryKey::EnumSubkey(uint32_t index, std::string& name)
{
    if (Resolve() != 0) return 1;
    if (index >= m_pNode->subkeys.size()) return 2;
    name = GetPathFileTitle(m_pNode->subkeys[index]->path, '\\');
    return 0;
}

const CFileRegistryKey& HKeyClassesRoot()
{
    static const CFileRegistryKey key("HKEY_CLASSES_ROOT");
    return key;
}

const CFileRegistryKey& HKeyCurrentConfig()
{
    static const CFileRegistryKey key("HKEY_CURRENT_CONFIG");
    return key;
}

const CFileRegistryKey& HKeyCurrentUser()
{
    static const CFileRegistryKey key("HKEY_CURRENT_USER");
    return key;
}

const CFileRegistryKey& HKeyLocalMachine()
{
    static const CFileRegistryKey key("HKEY_LOCAL_MACHINE");
    return key;
}

const CFileRegistryKey& HKeyUsers()
{
    static const CFileRegistryKey key("HKEY_USERS");
    return key;
}

// ---------------------------------------------------------------------------
// The registry

struct CFileRegistry::SReadState {
    uint32_t lineNumber = 0;
    CFileRegistryNode* pCurrentKey = nullptr;
    bool ignoredScope = false;
};

CFileRegistry::CFileRegistry(const std::string& fileName)
    : m_fileName(fileName.empty() ? std::string("zov.reg") : fileName)
{
    ReadFile(m_fileName);
}

CFileRegistry::~CFileRegistry() { Clear(); }

void CFileRegistry::Clear()
{
    m_keys.clear();
    m_topLevel.clear();
    m_nodes.clear();
}

bool CFileRegistry::IsQualifierAccepted(const std::string& qualifier)
{
    // One file serves every platform and medium; a disc build takes only
    // its own disc's word, never the bare "ps2" of the development host.
    const char* accepted = nullptr;
    switch (GetStorageMedium()) {
    case kMediumCD:
        accepted = "ps2-cd";
        break;
    case kMediumDVD:
        accepted = "ps2-dvd";
        break;
    case 1:
    case kMediumHost:
    case kMediumIEEE1394:
        accepted = "ps2";
        break;
    default:
        return false;
    }
    return CNoCaseEqual()(qualifier, accepted);
}

int32_t CFileRegistry::ReadFile(const std::string& fileName)
{
    CStorage* store = CreatePlatformStore(fileName, kOpenMustExist | kOpenReadOnly);
    if (!store) return 1;
    if (store->Open() != kStorageOK) {
        Log(kLogError, "Could not open registry file \"%s\": %s", host::CShownText(fileName).c_str(),
            DescribeFileProblem(fileName, "it cannot be read").c_str());
        delete store;
        return 1;
    }
    SReadState state;
    std::string line;
    int32_t result = 0;
    while (!store->IsEndOfData()) {
        const uint32_t before = store->GetPosition();
        store->ReadUntil(line, '\n', true);
        // A store whose reads fail does not move on and would keep this loop
        // forever: the lines read so far stay, the file counts as not read.
        if (store->GetPosition() == before) {
            Log(kLogError, "Could not read registry file \"%s\".", host::CShownText(fileName).c_str());
            result = 1;
            break;
        }
        ++state.lineNumber;
        ReadLine(line, state);
    }
    store->Close();
    delete store;
    // A registry without a single key gives the program none of its
    // settings: empty, or not a registry file at all.
    if (result == 0 && m_keys.empty()) {
        Log(kLogError, "Registry file \"%s\" holds no key: %s", host::CShownText(fileName).c_str(),
            DescribeFileProblem(fileName, "damaged: no line of it names a key").c_str());
        result = 1;
    }
    return result;
}

void CFileRegistry::ReadLine(std::string line, SReadState& state)
{
    Trim(line);
    if (line.empty() || line == "REGEDIT4" || line.compare(0, 2, "//") == 0) return;
    const std::string fullLine = line;

    std::string qualifier;
    if (line[0] == '(') {
        const size_t close = line.find(')');
        qualifier = line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        if (!qualifier.empty()) line = close == std::string::npos ? std::string() : line.substr(close + 1);
    }
    const bool qualified = !qualifier.empty();

    if (qualified && !IsQualifierAccepted(qualifier)) {
        if (IsKeyLine(line)) {
            state.ignoredScope = true;
        } else if (state.ignoredScope) {
            Log(kLogWarning, "Qualified line in ignored key scope. %ld", static_cast<long>(state.lineNumber));
            Log(kLogWarning, "Line = ->%s<-", fullLine.c_str());
        }
        return;
    }

    if (IsKeyLine(line)) {
        state.pCurrentKey = ReadKeyLine(line, state.lineNumber);
        state.ignoredScope = false;
        return;
    }

    if (state.ignoredScope) {
        if (qualified) {
            Log(kLogWarning, "Qualified line in ignored key scope. %ld", static_cast<long>(state.lineNumber));
            Log(kLogWarning, "Line = ->%s<-", fullLine.c_str());
        }
        return;
    }
    if (!state.pCurrentKey) {
        Log(kLogWarning, "Value with no key on line %ld", static_cast<long>(state.lineNumber));
        return;
    }
    Trim(line);
    ReadValueLine(line, state.lineNumber, state.pCurrentKey);
}

CFileRegistryNode* CFileRegistry::ReadKeyLine(const std::string& line, uint32_t lineNumber)
{
    // Every level keeps its full path, so the depth must be bounded for a
    // line to cost no more than its length times that bound.
    uint32_t depth = 0;
    bool inComponent = false;
    for (size_t i = 1; i < line.size(); ++i) {
        const bool separator = line[i] == '\\' || line[i] == ']';
        if (!separator && !inComponent) ++depth;
        inComponent = !separator;
    }
    if (depth > kMaxKeyDepth) {
        Log(kLogWarning, "Registry key on line %ld is nested deeper than %u levels; the key is skipped",
            static_cast<long>(lineNumber), static_cast<unsigned>(kMaxKeyDepth));
        return nullptr;
    }

    CFileRegistryNode* node = nullptr;
    std::string path;
    std::string component;
    for (size_t i = 1; i < line.size(); ++i) {
        const char c = line[i];
        if (c != '\\' && c != ']') {
            component += c;
            continue;
        }
        if (component.empty()) continue;
        if (!path.empty()) path += '\\';
        path += component;
        component.clear();
        CFileRegistryNode* found = FindKey(path);
        if (!found) {
            auto created = std::make_unique<CFileRegistryNode>();
            created->path = path;
            created->pParent = node;
            found = created.get();
            m_nodes.push_back(std::move(created));
            m_keys.emplace(path, found);
            if (node)
                node->subkeys.push_back(found);
            else
                m_topLevel.push_back(found);
        }
        node = found;
    }
    // Text after the last ']' (or no ']' at all) is not part of any key.
    if (!component.empty() || line.back() != ']')
        Log(kLogWarning, "Registry file error on line %ld", static_cast<long>(lineNumber));
    return node;
}

void CFileRegistry::ReadValueLine(const std::string& line, uint32_t lineNumber, CFileRegistryNode* key)
{
    CValueList fields;
    fields.Split(line, '=', 1, 0);
    const uint32_t count = fields.GetCount();
    if (count != 1 && count != 2) {
        Log(kLogWarning, "Registry file error on line %ld", static_cast<long>(lineNumber));
        Log(kLogWarning, "Line = ->%s<-", line.c_str());
        return;
    }
    std::string name = fields.GetAt(0).ToString();
    if (name == "@") name.clear();

    CValue value;
    if (count == 1) {
        value.SetString(std::string());
    } else {
        const std::string text = fields.GetAt(1).ToString();
        if (text.size() == kDwordTextLength && text.compare(0, 6, "dword:") == 0) {
            unsigned int number = 0;
            std::sscanf(text.c_str() + 6, "%x", &number);
            value.SetULong(number);
        } else {
            value.SetFromString(text);
        }
    }
    auto it = key->values.find(name);
    if (it != key->values.end())
        it->second = value;
    else
        key->values.emplace(name, value);
}

CFileRegistryNode* CFileRegistry::FindKey(const std::string& path) const
{
    const auto it = m_keys.find(path);
    return it == m_keys.end() ? nullptr : it->second;
}

int32_t CFileRegistry::OpenSubkey(const CFileRegistryKey& parent, const std::string& name, CFileRegistryKey& key)
{
    std::string path = parent.GetPath();
    if (!path.empty() && path.back() != '\\') path += '\\';
    path += name;
    CFileRegistryNode* node = FindKey(path);
    if (!node) return 2;
    key.m_pRegistry = this;
    key.m_pNode = node;
    key.m_path = node->path;
    return 0;
}
