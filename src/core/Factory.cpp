#include "core/Factory.h"

#include <algorithm>

#include "core/ClassManager.h"
#include "core/Utilities.h"

CFactory::CFactory(uint32_t classID, const char* className, const char* baseClassName, uint8_t registerFlag)
    : m_ulClassID(classID),
      m_pszClassName(className ? className : ""),
      m_pszBaseClassName(baseClassName ? baseClassName : ""),
      m_ucRegisterFlag(registerFlag)
{
    if (m_ucRegisterFlag == 1) RegisterOrDefer();
}

CFactory::CFactory(uint32_t classID, const std::string& className, const std::string& baseClassName,
                   uint8_t registerFlag)
    : m_ulClassID(classID),
      m_ownClassName(className),
      m_ownBaseClassName(baseClassName),
      m_pszClassName(m_ownClassName.c_str()),
      m_pszBaseClassName(m_ownBaseClassName.c_str()),
      m_ucRegisterFlag(registerFlag)
{
    if (m_ucRegisterFlag == 1) RegisterOrDefer();
}

CFactory::~CFactory()
{
    if (m_ucRegistered == 1) {
        // Late static destructors run after the class manager is gone.
        if (CClassManager* manager = GetClassManager()) manager->UnregisterFactory(m_ulClassID);
    }
}

void CFactory::OnRegister()
{
    CClassManager* manager = GetClassManager();
    if (!manager) return;
    manager->RegisterFactory(this, m_pszClassName);
    m_ucRegistered = 1;
}

void CFactory::AddCategory(const std::string& name)
{
    if (!m_pCategories) m_pCategories = std::make_unique<std::vector<std::string>>();
    m_pCategories->push_back(NormalizedKey(name));
}

bool CFactory::HasCategory(const std::string& name) const
{
    if (!m_pCategories) return false;
    const std::string key = NormalizedKey(name);
    return std::find(m_pCategories->begin(), m_pCategories->end(), key) != m_pCategories->end();
}

CFactoryCategoryTag::CFactoryCategoryTag(CFactory& factory, const char* category)
    : m_factory(factory), m_pszCategory(category ? category : "")
{
    RegisterOrDefer();
}

void CFactoryCategoryTag::OnRegister() { m_factory.AddCategory(m_pszCategory); }
