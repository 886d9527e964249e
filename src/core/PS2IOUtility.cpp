#include "core/PS2IOUtility.h"

#include "core/Log.h"

namespace {
uint32_t g_ulReferenceCount = 0;
PFNIOAccessCallback g_pfnCallback = nullptr;
}  // namespace

void BeginIOAccess()
{
    if (g_ulReferenceCount == 0 && g_pfnCallback) g_pfnCallback(1);
    ++g_ulReferenceCount;
}

void EndIOAccess()
{
    // Reported with the expression, file and line the diagnostics name.
    if (g_ulReferenceCount == 0) ReportAssertion("0 != ulReferenceCount", "PS2IOUtility", 30);
    if (g_ulReferenceCount == 1 && g_pfnCallback) g_pfnCallback(0);
    --g_ulReferenceCount;
}

void SetIOAccessCallback(PFNIOAccessCallback callback) { g_pfnCallback = callback; }
uint32_t GetIOAccessCount() { return g_ulReferenceCount; }
