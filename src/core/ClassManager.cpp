#include "core/ClassManager.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "core/Utilities.h"

namespace {
// The class ID a number text names: an optional '-', then digits up to the
// first character that is not one; a negative number wraps in 32 bits like
// the class IDs. A number beyond 32 bits names no class (it must not wrap
// onto a small ID).
std::optional<uint32_t> DecimalClassID(const std::string& text)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    uint64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10u + static_cast<uint64_t>(text[i] - '0');
        if (value > UINT32_MAX) return std::nullopt;
    }
    const uint32_t id = static_cast<uint32_t>(value);
    return negative ? 0u - id : id;
}
}  // namespace

CClassManager::CClassManager()
{
    m_factoriesByName.max_load_factor(kHashMaxLoadFactor);
    m_objects.max_load_factor(kHashMaxLoadFactor);
    NamedObjectsChanged();
}

// Factories and named objects belong to others and stay as they are.
CClassManager::~CClassManager() { NamedObjectsChanged(); }

void CClassManager::Send(CFactory* factory, CZOVObject* object, uint8_t kind)
{
    CClassMgrEvent event;
    event.pFactory = factory;
    event.pObject = object;
    event.ucKind = kind;
    SendEvent(event);
}

void CClassManager::RegisterFactory(CFactory* factory, const std::string& className)
{
    if (!factory) return;
    if (m_factoriesByID.count(factory->GetClassID())) return;
    m_factoriesByID[factory->GetClassID()] = factory;
    GrowHashTableIfFull(m_factoriesByName);
    m_factoriesByName[NormalizedKey(className)] = factory;
    Send(factory, nullptr, CClassMgrEvent::kFactoryRegistered);
}

void CClassManager::UnregisterFactory(uint32_t classID)
{
    auto it = m_factoriesByID.find(classID);
    if (it == m_factoriesByID.end()) return;
    CFactory* factory = it->second;
    Send(factory, nullptr, CClassMgrEvent::kFactoryUnregistered);
    // The name goes whichever factory holds it now, as registration by a
    // later factory of the same name replaced the entry.
    m_factoriesByName.erase(NormalizedKey(factory->GetClassName()));
    m_factoriesByID.erase(classID);
}

CFactory* CClassManager::FindFactory(uint32_t classID) const
{
    auto it = m_factoriesByID.find(classID);
    return it == m_factoriesByID.end() ? nullptr : it->second;
}

CFactory* CClassManager::FindFactoryByName(const std::string& name) const
{
    auto it = m_factoriesByName.find(NormalizedKey(name));
    return it == m_factoriesByName.end() ? nullptr : it->second;
}

void CClassManager::GetFactoriesInCategory(const std::string& category, std::vector<CFactory*>& factories) const
{
    factories.clear();
    const std::string key = NormalizedKey(category);
    for (const auto& [id, factory] : m_factoriesByID) {
        if (factory->HasCategory(key)) factories.push_back(factory);
    }
}

CZOVObject* CClassManager::CreateWith(CFactory* factory, CZOVObjCreateArgs* args)
{
    CZOVObject* object = factory ? factory->CreateObject(args) : nullptr;
    Send(factory, object, CClassMgrEvent::kObjectCreated);
    return object;
}

CZOVObject* CClassManager::CreateObject(uint32_t classID, CZOVObjCreateArgs* args)
{
    return CreateWith(FindFactory(classID), args);
}

CZOVObject* CClassManager::CreateObjectByName(const std::string& className, CZOVObjCreateArgs* args)
{
    return CreateWith(FindFactoryByName(className), args);
}

CFactory* CClassManager::FindFactoryByNameOrID(const std::string& text) const
{
    const std::string key = NormalizedKey(text);
    if (!IsNumberText(key.c_str())) return FindFactoryByName(key);
    const std::optional<uint32_t> id = DecimalClassID(key);
    return id ? FindFactory(*id) : nullptr;
}

CZOVObject* CClassManager::CreateObjectByNameOrID(const std::string& text, CZOVObjCreateArgs* args)
{
    return CreateWith(FindFactoryByNameOrID(text), args);
}

void CClassManager::DestroyObject(CZOVObject* object)
{
    if (!object) return;
    CFactory* factory = FindFactory(object->GetClassID());
    Send(factory, object, CClassMgrEvent::kObjectDestroying);
    if (factory) factory->DestroyObject(object);
    else delete object;
}

void CClassManager::RegisterObject(const std::string& name, CZOVObject* object)
{
    if (!object) return;
    if (m_objects.count(name)) return;
    GrowHashTableIfFull(m_objects);
    m_objects.emplace(name, object);
    NamedObjectsChanged();
    Send(nullptr, object, CClassMgrEvent::kObjectRegistered);
}

CZOVObject* CClassManager::FindObject(const std::string& name) const
{
    s_nameLookups.fetch_add(1, std::memory_order_relaxed);
    auto it = m_objects.find(name);
    return it == m_objects.end() ? nullptr : it->second;
}

void CClassManager::UnregisterObject(const std::string& name)
{
    auto it = m_objects.find(name);
    if (it == m_objects.end()) return;
    Send(nullptr, it->second, CClassMgrEvent::kObjectUnregistered);
    // A sink may have changed the table meanwhile: look the name up again.
    m_objects.erase(name);
    NamedObjectsChanged();
}

void CClassManager::GetObjectNames(std::vector<std::string>& names) const
{
    names.clear();
    names.reserve(m_objects.size());
    for (const auto& entry : m_objects) names.push_back(entry.first);
    std::sort(names.begin(), names.end());
}

uint32_t CClassManager::LoadClassLibrary(const std::string&) { return 0; }
uint32_t CClassManager::LoadSystemClassLibrary(const std::string&) { return 0; }
int32_t CClassManager::UnloadClassLibrary(uint32_t) { return 0; }
void CClassManager::SetClassLibraryRegistryKey(const std::string&, const std::string&) {}
CZOVObject* CClassManager::GetClassLibraryObject(uint32_t) { return nullptr; }

int32_t CClassManager::GetClassLibraries(std::map<std::string, uint32_t>& libraries)
{
    libraries.clear();
    return 0;
}

void CClassManager::UnloadAllClassLibraries() {}
