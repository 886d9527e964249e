#include "storage/ResPackageProxy.h"

#include "core/ClassManager.h"
#include "storage/ResourceManager.h"

namespace {

// The add operations' protected workers of another package, reached
// through a class derived from CPackage (the proxy forwards them as they are).
struct CPackageWorkers : CPackage {
    static int32_t CallAddItem(CPackage& package, const std::string& name, const std::string& source)
    {
        return (package.*(&CPackageWorkers::DoAddItem))(name, source);
    }
    static int32_t CallAddItemFromBuffer(CPackage& package, const std::string& name, const void* data, uint32_t length)
    {
        return (package.*(&CPackageWorkers::DoAddItemFromBuffer))(name, data, length);
    }
    static int32_t CallAddItemFromStorage(CPackage& package, const std::string& name, CStorage& source)
    {
        return (package.*(&CPackageWorkers::DoAddItemFromStorage))(name, source);
    }
};

}  // namespace

CResPackageProxy::CResPackageProxy(const std::string& resourceName) : m_resourceName(resourceName) {}

CResPackageProxy::~CResPackageProxy() = default;

int32_t CResPackageProxy::Resolve()
{
    if (m_pPackage) return 0;
    if (m_resourceName.empty()) return 1;
    CResourceManager* manager = FindNamedObject<CResourceManager>("ResMgr");
    if (!manager) return 1;
    CStorage* item = nullptr;
    CPackage* package = nullptr;
    if (manager->OpenResourceItem(m_resourceName, item, package) != 0 || !package) return 1;
    package->CloseItem(item);
    m_pPackage = package;
    return 0;
}

int32_t CResPackageProxy::Create() { return 2; }
int32_t CResPackageProxy::Delete() { return 2; }
int32_t CResPackageProxy::Open() { return 2; }
int32_t CResPackageProxy::Close() { return 2; }
int32_t CResPackageProxy::Reserved1() { return 2; }
int32_t CResPackageProxy::Reserved2() { return 2; }
int32_t CResPackageProxy::GetItemOrder(std::vector<std::string>&) { return 2; }

int32_t CResPackageProxy::AddItem(const std::string& name, const std::string& source)
{
    return Resolve() != 0 ? 1 : m_pPackage->AddItem(name, source);
}

int32_t CResPackageProxy::AddItemFromBuffer(const std::string& name, const void* data, uint32_t length)
{
    return Resolve() != 0 ? 1 : m_pPackage->AddItemFromBuffer(name, data, length);
}

int32_t CResPackageProxy::AddItemFromStorage(const std::string& name, CStorage& source)
{
    return Resolve() != 0 ? 1 : m_pPackage->AddItemFromStorage(name, source);
}

int32_t CResPackageProxy::DoAddItem(const std::string& name, const std::string& source)
{
    return Resolve() != 0 ? 1 : CPackageWorkers::CallAddItem(*m_pPackage, name, source);
}

int32_t CResPackageProxy::DoAddItemFromBuffer(const std::string& name, const void* data, uint32_t length)
{
    return Resolve() != 0 ? 1 : CPackageWorkers::CallAddItemFromBuffer(*m_pPackage, name, data, length);
}

int32_t CResPackageProxy::DoAddItemFromStorage(const std::string& name, CStorage& source)
{
    return Resolve() != 0 ? 1 : CPackageWorkers::CallAddItemFromStorage(*m_pPackage, name, source);
}

int32_t CResPackageProxy::OpenItem(const std::string& name, CStorage*& item)
{
    return Resolve() != 0 ? 1 : m_pPackage->OpenItem(name, item);
}

int32_t CResPackageProxy::CloseItem(CStorage*& item)
{
    return Resolve() != 0 ? 1 : m_pPackage->CloseItem(item);
}

int32_t CResPackageProxy::RemoveItem(const std::string& name)
{
    return Resolve() != 0 ? 1 : m_pPackage->RemoveItem(name);
}

int32_t CResPackageProxy::RenameItem(const std::string& oldName, const std::string& newName)
{
    return Resolve() != 0 ? 1 : m_pPackage->RenameItem(oldName, newName);
}

int32_t CResPackageProxy::Flush() { return Resolve() != 0 ? 1 : m_pPackage->Flush(); }

int32_t CResPackageProxy::GetItemNames(std::vector<std::string>& names)
{
    return Resolve() != 0 ? 1 : m_pPackage->GetItemNames(names);
}

int32_t CResPackageProxy::GetInfo(CPackageInfo& info) { return Resolve() != 0 ? 1 : m_pPackage->GetInfo(info); }

int32_t CResPackageProxy::GetItemInfo(const std::string& name, CPackageItemInfo& info)
{
    return Resolve() != 0 ? 1 : m_pPackage->GetItemInfo(name, info);
}
