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

void CResource::SetName(const std::string& name)
{
    m_name = NormalizedKey(name);
    m_bHasName = !m_name.empty();
    if (!m_bHasName) m_name.shrink_to_fit();
    m_nameHash = HashName(m_name);
    m_nameWordHash = HashNameWords(m_name);
}

void CResource::EnsureName() { m_bHasName = true; }

void CResource::BindGenerator(CResourceGenerator* generator)
{
    ZOV_ASSERT(nullptr == m_pGenerator || generator == m_pGenerator, "Resource");
    m_pGenerator = generator;
}
