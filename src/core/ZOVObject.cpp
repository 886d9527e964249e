#include "core/ZOVObject.h"

#include <new>

#include "core/ClassManager.h"
#include "core/Log.h"

bool CZOVObject::IsKindOf(uint32_t classID) const { return classID == kClassID; }

namespace {
CClassManager* g_pClassManager = nullptr;
uint8_t g_ucClassManagerReleased = 0;
}  // namespace

CClassManager* GetClassManager()
{
    if (!g_pClassManager && g_ucClassManagerReleased == 0) {
        g_pClassManager = new (std::nothrow) CClassManager();
        if (!g_pClassManager) ReportAssertion("mpClassManager", "ZOVObject", 250);
    }
    return g_pClassManager;
}

void ReleaseClassManager()
{
    if (!g_pClassManager) return;
    CClassManager* manager = g_pClassManager;
    g_pClassManager = nullptr;
    g_ucClassManagerReleased = 1;
    delete manager;
}
