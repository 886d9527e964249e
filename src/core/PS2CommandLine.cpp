#include "core/PS2CommandLine.h"

#include "storage/PlatformStore.h"

CPS2CommandLine::CPS2CommandLine(CCommandSource* target)
{
    SetTarget(target);
    m_pStore = CreatePlatformStore("commline.txt", kOpenReadOnly | kOpenDirect);
}

CPS2CommandLine::~CPS2CommandLine() { delete m_pStore; }

int32_t CPS2CommandLine::Init(CTaskManager*) { return 0; }

int32_t CPS2CommandLine::Execute(float, float) { return 0; }

int32_t CPS2CommandLine::Shutdown() { return CloseStore(); }

int32_t CPS2CommandLine::CloseStore() { return m_pStore ? m_pStore->Close() : 0; }
