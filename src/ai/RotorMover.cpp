#include "ai/RotorMover.h"

#include "ai/BrainState.h"
#include "core/Utilities.h"
#include "craft/Craft.h"
#include "engine3d/SGNode.h"
#include "geometry/math/Matrix3.h"
#include "god/AbsGameObjectDB.h"
#include "god/Actor.h"

CRotorMover::~CRotorMover() { Unsubscribe(); }

void CRotorMover::Unsubscribe()
{
    // A database that is no longer the installed one has been deleted.
    if (mpDatabase && mpDatabase == CAbsGameObjectDB::GetGOD()) mpDatabase->RemoveLifecycleSink(this);
    mpDatabase = nullptr;
}

int32_t CRotorMover::Init(CBrainState* state)
{
    mpRotor = nullptr;
    CCraft* craft = state->mpCraft;
    CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
    if (!craft || !db) return 0;
    CGameObject* object = db->FindObjectByName(craft->GetName() + "\\" + mRotorName);
    if (object && object->IsKindOf(CActor::kClassID)) mpRotor = static_cast<CActor*>(object);
    if (!mpDatabase && db->AddLifecycleSink(CActor::kClassID, this) == 0) mpDatabase = db;
    return 0;
}

int32_t CRotorMover::Shutdown(CBrainState*)
{
    mpRotor = nullptr;
    Unsubscribe();
    return 0;
}

int32_t CRotorMover::Apply(CBrainState* state)
{
    if (!mpRotor) return 0;
    CSGNode* node = mpRotor->GetNode();
    if (!node) return 0;
    const float theta = mRate * state->mFrameTime;
    if (theta == 0.0f) return 0;
    const float s = FastSin(theta);
    const float c = FastCos(theta);
    CMatrix3 rotation = node->GetLocalRotation();
    const CVector3 right = rotation.GetRow(0);
    const CVector3 up = rotation.GetRow(2);
    rotation.SetRow(0, right * c - up * s);
    rotation.SetRow(2, up * c + right * s);
    mpRotor->SetRotation(rotation);
    return 0;
}

bool CRotorMover::HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource*)
{
    if (event.ucKind == CGOBLifecycleEvent::kDestroyed && event.pObject == mpRotor) mpRotor = nullptr;
    return true;
}
