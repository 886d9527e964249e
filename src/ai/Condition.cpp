#include "ai/Condition.h"

#include "ai/Thinker.h"
#include "god/AbsGameObjectDB.h"
#include "god/GameObject.h"

int32_t CCondition::Bind(CBrainState*) { return 0; }
int32_t CCondition::Unbind(CBrainState*) { return 0; }
int32_t CCondition::Start(CBrainState*) { return 0; }
int32_t CCondition::Stop(CBrainState*) { return 0; }

namespace {
CThinker* FindThinkerByName(const std::string& name)
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (!database) return nullptr;
    return dynamic_cast<CThinker*>(database->FindObjectByName(name));
}
}  // namespace

bool CSimpleCondition::Test(CBrainState*) { return true; }

int32_t CSimpleCondition::Bind(CBrainState*)
{
    mpTargetThinker = FindThinkerByName(mTargetName);
    return mpTargetThinker ? 0 : 1;
}

void CSimpleCondition::SetTargetThinker(const std::string& fullName)
{
    mTargetName = fullName;
    mpTargetThinker = FindThinkerByName(fullName);
}
