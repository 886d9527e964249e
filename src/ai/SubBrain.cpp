#include "ai/SubBrain.h"

#include "core/Value.h"

bool CSubBrain::IsKindOf(uint32_t classID) const { return classID == kClassID || CBrain::IsKindOf(classID); }

void CSubBrain::GetDebugInfo(CPropertyMap& info)
{
    CBrain::GetDebugInfo(info);
    info["Accepts target from parent"] = CValue(mbAcceptsTarget);
}
