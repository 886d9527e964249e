// Camera commands: the free-move controller's steps, field of view and clip
// distances of every camera, and a camera placed in front of an actor.
#include <string>
#include <vector>

#include "core/CommandNumber.h"
#include "core/CommandSource.h"
#include "core/Log.h"
#include "core/PropertySet.h"
#include "core/ValueList.h"
#include "engine3d/SGNode.h"
#include "game/VoskarGame.h"
#include "geometry/math/Angles.h"
#include "geometry/math/Matrix3.h"
#include "geometry/math/Vector3.h"
#include "god/AbsGameObjectDB.h"
#include "god/Actor.h"
#include "god/Camera.h"
#include "motion/FreeMoveCtrl.h"
#include "platform/host/ShownText.h"
#include "storage/Resource.h"

namespace {

// Every camera of the database, derived classes included, in its order.
std::vector<CCamera*> AllCameras()
{
    std::vector<CCamera*> cameras;
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (!database) return cameras;
    std::vector<CGameObject*> objects;
    database->GetObjectListOfClass(CCamera::kClassID, objects, true);
    for (CGameObject* object : objects)
        if (auto* camera = dynamic_cast<CCamera*>(object)) cameras.push_back(camera);
    return cameras;
}

// The scene's record of a clip distance, which parts loaded later read.
void SetSceneProperty(CResource* scene, const char* name, float value)
{
    if (auto* properties = dynamic_cast<CPropertySet*>(scene)) properties->SetProperty(name, CValue(value));
}

}  // namespace

void CVoskarGame::ApplyFarClip()
{
    const float distance = mFarClip * mFarClipMult;
    for (CCamera* camera : AllCameras()) camera->SetFarClip(distance);
    SetSceneProperty(mpScene, "farclip", distance);
}

int32_t CVoskarGame::SetFarClip(CValueList& args, std::string&, int32_t& errorArgument)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    float distance = 0.0f;
    if (!ReadCommandNumber(args, 0, "SetFarClip", "distance", ECommandNumber::kAny, distance, errorArgument))
        return kCommandSyntaxError;
    if (distance > 0.0f) {
        mFarClip = distance;
        ApplyFarClip();
    }
    return 0;
}

int32_t CVoskarGame::SetFarClipMultiplier(CValueList& args, std::string&, int32_t& errorArgument)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    float factor = 0.0f;
    if (!ReadCommandNumber(args, 0, "SetFarClipMultiplier", "factor", ECommandNumber::kAny, factor, errorArgument))
        return kCommandSyntaxError;
    if (factor > 0.0f) {
        mFarClipMult = factor;
        ApplyFarClip();
    }
    return 0;
}

int32_t CVoskarGame::ShowCameraDeltas(CValueList&, std::string&, int32_t&)
{
    Log(kLogInfo, "Camera Angular Delta = %f", mpFreeMoveCtrl->GetRotationStep());
    Log(kLogInfo, "Camera Positional Delta = %f", mpFreeMoveCtrl->GetTranslationStep());
    return 0;
}

// The controller rescales every running rate of the step's kind, so an End
// command still brings its rate back to 0.
int32_t CVoskarGame::SetAngularDelta(CValueList& args, std::string&, int32_t& errorArgument)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    float rate = 0.0f;
    if (!ReadCommandNumber(args, 0, "SetAngularDelta", "rate", ECommandNumber::kAny, rate, errorArgument))
        return kCommandSyntaxError;
    mpFreeMoveCtrl->SetRotationStep(rate);
    Log(kLogInfo, "Camera's angular delta successfully set to %f", mpFreeMoveCtrl->GetRotationStep());
    return 0;
}

int32_t CVoskarGame::SetPositionalDelta(CValueList& args, std::string&, int32_t& errorArgument)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    float rate = 0.0f;
    if (!ReadCommandNumber(args, 0, "SetPositionalDelta", "rate", ECommandNumber::kAny, rate, errorArgument))
        return kCommandSyntaxError;
    mpFreeMoveCtrl->SetTranslationStep(rate);
    Log(kLogInfo, "Camera's positional delta successfully set to %f", mpFreeMoveCtrl->GetTranslationStep());
    return 0;
}

int32_t CVoskarGame::SetNearClip(CValueList& args, std::string&, int32_t& errorArgument)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    float distance = 0.0f;
    if (!ReadCommandNumber(args, 0, "SetNearClip", "distance", ECommandNumber::kAny, distance, errorArgument))
        return kCommandSyntaxError;
    for (CCamera* camera : AllCameras()) camera->SetNearClip(distance);
    SetSceneProperty(mpScene, "nearclip", distance);
    return 0;
}

int32_t CVoskarGame::SetAllFOV(CValueList& args, std::string&, int32_t& errorArgument)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    float degrees = 0.0f;
    if (!ReadCommandNumber(args, 0, "SetAllFOV", "angle", ECommandNumber::kAny, degrees, errorArgument))
        return kCommandSyntaxError;
    const float radians = degrees * kDegreesToRadians;
    for (CCamera* camera : AllCameras()) camera->SetFOV(radians);
    return 0;
}

int32_t CVoskarGame::CenterView(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() != 2) return kCommandWrongArgumentCount;
    const std::string cameraName = args.GetAt(0).ToString();
    const std::string actorName = args.GetAt(1).ToString();
    CActor* camera = FindCommandActor(cameraName);
    if (!camera) return 0;
    CActor* actor = FindCommandActor(actorName);
    if (!actor) return 0;
    if (camera->GetParent()) {
        Log(kLogError, "The camera has a non-null parent.");
        return 0;
    }
    // Without a scene node there is neither an axis nor a position to use.
    if (!camera->GetNode() || !actor->GetNode()) return 0;
    const CVector3 axis = GetNodeWorldOrientation(camera->GetNode())->GetRow(1);
    float radius = actor->GetBoundingSphere().radius;
    if (radius <= 0.0f) radius = 1.0f;
    const CVector3 target = CVector3::FromArray(GetNodeWorldPosition(actor->GetNode()));
    camera->SetLocalPosition(target - axis * (4.0f * radius));
    Log(kLogInfo, "Camera \"%s\" centered on actor \"%s\".", host::CShownText(cameraName).c_str(),
        host::CShownText(actorName).c_str());
    return 0;
}
