#include "craft/SimpleAI.h"

#include "core/NamedObjectCache.h"
#include "god/SimpleAIManager.h"

CSimpleAIManager* CSimpleAI::GetSimpleAIManager()
{
    // Kept between lookups but never past the manager's withdrawal, so an
    // actor made before its manager still joins the list later.
    static CNamedObjectCache<CSimpleAIManager> manager("SimpleAIMgr");
    return manager.Get();
}

CSimpleAI::CSimpleAI() = default;

CSimpleAI::~CSimpleAI() = default;

void CSimpleAI::OnAddedToDatabase()
{
    CActor::OnAddedToDatabase();
    if (CSimpleAIManager* manager = GetSimpleAIManager()) manager->AddSimpleAI(this);
}

void CSimpleAI::OnRemovedFromDatabase()
{
    CActor::OnRemovedFromDatabase();
    if (CSimpleAIManager* manager = GetSimpleAIManager()) manager->RemoveSimpleAI(this);
}

void CSimpleAI::ResetState() { DisableAI(); }
