// Camera commands: listing the cameras, choosing a player's camera and its
// field of view, through the game camera manager.
#include <string>
#include <vector>

#include "core/CommandNumber.h"
#include "core/CommandSource.h"
#include "core/Log.h"
#include "core/ValueList.h"
#include "game/VoskarGame.h"
#include "geometry/math/Angles.h"
#include "god/AbsGameObjectDB.h"
#include "god/Camera.h"
#include "motion/CameraMan.h"
#include "platform/host/ShownText.h"

namespace {

// Lines of the camera list carry no prefix.
constexpr uint8_t kPlainLevel = 1;

}  // namespace

int32_t CVoskarGame::ShowCameras(CValueList&, std::string&, int32_t&)
{
    std::vector<std::string> names;
    if (CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD())
        database->GetObjectsOfClass(CCamera::kClassID, names, true);
    if (names.empty()) {
        LogString("There are no cameras registered with the cameraman", kLogInfo);
        return 0;
    }
    CCamera* current = mpCameras ? mpCameras->GetPlayerCamera(0) : nullptr;
    if (!current) LogString("Known cameras (no current camera) -", kLogInfo);
    else Log(kLogInfo, "Known cameras (current is \"%s\") -", host::CShownText(current->GetName()).c_str());
    for (const std::string& name : names) Log(kPlainLevel, "     \"%s\"", host::CShownText(name).c_str());
    return 0;
}

int32_t CVoskarGame::ChangeCamera(CValueList& args, std::string&, int32_t& errorArgument)
{
    if (args.GetCount() < 1 || args.GetCount() > 2) return kCommandWrongArgumentCount;
    const uint8_t index = args.GetCount() == 2 ? static_cast<uint8_t>(args.GetAt(1).AsLong() - 1) : 0;
    const std::string name = args.GetAt(0).ToString();
    // The game manager answers 0 for any name; the command reports the
    // base manager's failure for a name that is no camera.
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    CGameObject* object = database ? database->FindObjectByName(name) : nullptr;
    if (!mpCameras || !object || !object->IsKindOf(CCamera::kClassID)) {
        errorArgument = 1;
        return 1;
    }
    return mpCameras->SetPlayerCamera(name, index);
}

int32_t CVoskarGame::SetCameraFOV(CValueList& args, std::string&, int32_t& errorArgument)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    float degrees = 0.0f;
    if (!ReadCommandNumber(args, 0, "SetCameraFOV", "angle", ECommandNumber::kAny, degrees, errorArgument))
        return kCommandSyntaxError;
    CCamera* camera = mpCameras ? mpCameras->GetPlayerCamera(0) : nullptr;
    if (!camera) {
        Log(kLogError, "\"SetCameraFOV\": player 1 has no camera.");
        return 1;
    }
    camera->SetFOV(degrees * kDegreesToRadians);
    Log(kLogInfo, "Camera fov successfully set to %f", camera->GetFOV() * kRadiansToDegrees);
    return 0;
}
