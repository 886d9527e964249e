#include "core/Task.h"

#include "core/Utilities.h"

CTask::CTask() = default;

CTask::~CTask() = default;

bool CTask::IsKindOf(uint32_t classID) const { return classID == kClassID || CZOVObject::IsKindOf(classID); }

int32_t CTask::Init(CTaskManager*) { return 0; }

int32_t CTask::Shutdown() { return 0; }

bool CTask::QueryTask() { return true; }

void CTask::OnTimeScaleChanged(float, float) {}

void CTask::OnSuspend(bool) {}

void CTask::OnPause(bool) {}

void CTask::SetName(const std::string& name) { mName = NormalizedKey(name); }
