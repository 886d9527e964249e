#include "storage/Resource.h"

#include "core/Log.h"
#include "core/Utilities.h"

CResource::CResource(CResourceGenerator* generator) : m_pGenerator(generator) {}

CResource::~CResource() = default;

bool CResource::IsPurgeable() const { return true; }

bool CResource::IsPinned() const { return m_ucPinned != 0; }

void CResource::ReleaseDeviceData() {}

bool CResource::ReleaseDependencies() { return true; }

void CResource::LoadDependencies(CPackage*) {}

const std::string& CResource::GetNameText() const
{
    static const std::string s_empty;
    return m_pName ? *m_pName : s_empty;
}

void CResource::SetName(const std::string& name)
{
    std::string key = NormalizedKey(name);
    if (key.empty()) {
        m_pName.reset();
        return;
    }
    if (m_pName)
        *m_pName = std::move(key);
    else
        m_pName = std::make_unique<std::string>(std::move(key));
}

void CResource::EnsureName()
{
    if (!m_pName) m_pName = std::make_unique<std::string>();
}

void CResource::BindGenerator(CResourceGenerator* generator)
{
    ZOV_ASSERT(nullptr == m_pGenerator || generator == m_pGenerator, "Resource");
    m_pGenerator = generator;
}
