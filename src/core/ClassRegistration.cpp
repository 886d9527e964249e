#include "core/ClassRegistration.h"

namespace {
// Constant-initialised, so they are valid before any static constructor runs.
constinit CStaticRegistration* g_pFirstPending = nullptr;
constinit CStaticRegistration* g_pLastPending = nullptr;
constinit bool g_bStaticClassesRegistered = false;
}  // namespace

CStaticRegistration::~CStaticRegistration()
{
    if (!m_bPending) return;
    if (m_pPrevPending) m_pPrevPending->m_pNextPending = m_pNextPending;
    else g_pFirstPending = m_pNextPending;
    if (m_pNextPending) m_pNextPending->m_pPrevPending = m_pPrevPending;
    else g_pLastPending = m_pPrevPending;
}

void CStaticRegistration::RegisterOrDefer()
{
    if (g_bStaticClassesRegistered) {
        OnRegister();
        return;
    }
    if (m_bPending) return;
    m_bPending = true;
    m_pNextPending = nullptr;
    m_pPrevPending = g_pLastPending;
    if (g_pLastPending) g_pLastPending->m_pNextPending = this;
    else g_pFirstPending = this;
    g_pLastPending = this;
}

void RegisterStaticClasses()
{
    // From here on new objects register at once, also those that an
    // OnRegister below happens to construct.
    g_bStaticClassesRegistered = true;
    while (CStaticRegistration* entry = g_pFirstPending) {
        g_pFirstPending = entry->m_pNextPending;
        if (g_pFirstPending) g_pFirstPending->m_pPrevPending = nullptr;
        else g_pLastPending = nullptr;
        entry->m_pNextPending = nullptr;
        entry->m_bPending = false;
        entry->OnRegister();
    }
}

bool AreStaticClassesRegistered() { return g_bStaticClassesRegistered; }
