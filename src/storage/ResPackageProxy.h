#pragma once
// CResPackageProxy is a package that names a resource and, on first use,
// becomes a view of whichever loaded package holds that resource, so a
// resource's dependencies can be looked for in the package it came from
// even when nobody kept that package. It is meant to live for one call;
// it never owns the package it forwards to. A proxy that fails to resolve
// tries again at its next call; once resolved it keeps its package.
#include <string>

#include "storage/Package.h"

class CResPackageProxy : public CPackage {
public:
    explicit CResPackageProxy(const std::string& resourceName);
    ~CResPackageProxy() override;

    // Not supported by a proxy: 2, nothing done.
    int32_t Create() override;
    int32_t Delete() override;
    int32_t Open() override;
    int32_t Close() override;
    int32_t Reserved1() override;
    int32_t Reserved2() override;
    int32_t GetItemOrder(std::vector<std::string>& names) override;

    // Resolved first (1 when that fails), then passed on.
    int32_t AddItem(const std::string& name, const std::string& source) override;
    int32_t AddItemFromBuffer(const std::string& name, const void* data, uint32_t length) override;
    int32_t AddItemFromStorage(const std::string& name, CStorage& source) override;
    int32_t OpenItem(const std::string& name, CStorage*& item) override;
    int32_t CloseItem(CStorage*& item) override;
    int32_t RemoveItem(const std::string& name) override;
    int32_t RenameItem(const std::string& oldName, const std::string& newName) override;
    int32_t Flush() override;
    int32_t GetItemNames(std::vector<std::string>& names) override;
    int32_t GetInfo(CPackageInfo& info) override;
    int32_t GetItemInfo(const std::string& name, CPackageItemInfo& info) override;

    const std::string& GetResourceName() const { return m_resourceName; }
    // The package found to hold the resource; null until found.
    CPackage* GetPackage() const { return m_pPackage; }
    // 0 when the package is known (now or before), else 1.
    int32_t Resolve();

protected:
    int32_t DoAddItem(const std::string& name, const std::string& source) override;
    int32_t DoAddItemFromBuffer(const std::string& name, const void* data, uint32_t length) override;
    int32_t DoAddItemFromStorage(const std::string& name, CStorage& source) override;

private:
    std::string m_resourceName;
    CPackage* m_pPackage = nullptr;  // not owned
};
