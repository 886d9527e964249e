// The craft's boost and brake: the movement mode's steps and what a start
// or a stop of either hands to the flight model, the sounds and the camera
// shake.
#include <string>
#include <vector>

#include "core/ClassManager.h"
#include "core/Log.h"
#include "core/Utilities.h"
#include "core/ValueList.h"
#include "craft/Craft.h"
#include "engine3d/SGNode.h"
#include "media/catalog/CatalogManager.h"
#include "media/sound/ListenerFrame.h"
#include "media/sound/SoundManager.h"
#include "motion/CameraMan.h"
#include "motion/FlightModel.h"
#include "platform/host/ShownText.h"
#include "weapons/ExplosionManager.h"

namespace {

// The flight model's method and the craft's shake properties (names in
// their normal form) with their defaults, for the boost and for the brake;
// texts made with the program, so that a press in play copies no name.
struct SMovementKeys {
    std::string method;
    std::string items;
    std::string cameraAmplitude;
    std::string cameraDuration;
    std::string controllerAmplitude;
    std::string controllerDuration;
    float amplitude;
    float duration;
};

const SMovementKeys kBoostKeys{"SetBoostMode",
                               "boostitems",
                               "boostcamerashakeamplitude",
                               "boostcamerashakeduration",
                               "boostcontrollershakeamplitude",
                               "boostcontrollershakeduration",
                               0.5f,
                               3.0f};
const SMovementKeys kBrakeKeys{"SetBrakeMode",
                               "brakeitems",
                               "brakecamerashakeamplitude",
                               "brakecamerashakeduration",
                               "brakecontrollershakeamplitude",
                               "brakecontrollershakeduration",
                               0.3f,
                               3.0f};

// The mode methods' one argument, on and off, made with the program.
CValueList MovementArgs(bool on)
{
    CValueList args;
    args.Add(CValue(on));
    return args;
}
const CValueList kMovementOn = MovementArgs(true);
const CValueList kMovementOff = MovementArgs(false);

enum class EStep : uint8_t { kBeginBoost, kEndBoost, kBeginBrake, kEndBrake };

// The steps that apply: from a mode, by a step, to a mode, with the
// operation run.
struct SModeStep {
    uint8_t from;
    EStep step;
    uint8_t to;
    void (CCraft::*operation)();
};

constexpr SModeStep kModeSteps[] = {
    {CCraft::kModeNormal, EStep::kBeginBoost, CCraft::kModeBoost, &CCraft::StartBoost},
    {CCraft::kModeNormal, EStep::kBeginBrake, CCraft::kModeBrake, &CCraft::StartBrake},
    {CCraft::kModeBoost, EStep::kEndBoost, CCraft::kModeNormal, &CCraft::StopBoost},
    {CCraft::kModeBoost, EStep::kBeginBrake, CCraft::kModeBoostAndBrake, &CCraft::StopBoost},
    {CCraft::kModeBrake, EStep::kBeginBoost, CCraft::kModeBoostAndBrake, &CCraft::StopBrake},
    {CCraft::kModeBrake, EStep::kEndBrake, CCraft::kModeNormal, &CCraft::StopBrake},
    {CCraft::kModeBoostAndBrake, EStep::kEndBoost, CCraft::kModeBrake, &CCraft::StartBrake},
    {CCraft::kModeBoostAndBrake, EStep::kEndBrake, CCraft::kModeBoost, &CCraft::StartBoost},
};

void Step(CCraft& craft, uint8_t& mode, EStep step)
{
    for (const SModeStep& entry : kModeSteps) {
        if (entry.from != mode || entry.step != step) continue;
        mode = entry.to;
        (craft.*entry.operation)();
        return;
    }
}

}  // namespace

void CCraft::BeginBoost() { Step(*this, mMovementMode, EStep::kBeginBoost); }
void CCraft::EndBoost() { Step(*this, mMovementMode, EStep::kEndBoost); }
void CCraft::BeginBrake() { Step(*this, mMovementMode, EStep::kBeginBrake); }
void CCraft::EndBrake() { Step(*this, mMovementMode, EStep::kEndBrake); }

void CCraft::StartBoost() { ApplyMovement(true, true); }
void CCraft::StopBoost() { ApplyMovement(true, false); }
void CCraft::StartBrake() { ApplyMovement(false, true); }
void CCraft::StopBrake() { ApplyMovement(false, false); }

void CCraft::ApplyMovement(bool boost, bool on)
{
    if (!mpFlightModel) return;
    const SMovementKeys& keys = boost ? kBoostKeys : kBrakeKeys;
    // A model without the method (a boat, a terrain drive) keeps its handling.
    mpFlightModel->InvokeMethod(keys.method, on ? kMovementOn : kMovementOff);
    PlayMovementSounds(keys.items, on);

    CExplosionManager* explosions = FindNamedObject<CExplosionManager>("ExplosionMgr");
    if (!explosions) return;
    CShakeEvent shake;
    shake.pObject = this;
    if (on) {
        shake.fCameraAmplitude = ShakeValue(keys.cameraAmplitude, keys.amplitude);
        shake.fCameraDuration = ShakeValue(keys.cameraDuration, keys.duration);
        shake.fControllerAmplitude = ShakeValue(keys.controllerAmplitude, keys.amplitude);
        shake.fControllerDuration = ShakeValue(keys.controllerDuration, keys.duration);
    }
    shake.ucControllerFlag = 0;
    shake.ucCameraFlag = 1;
    explosions->SendShake(shake);
}

void CCraft::PlayMovementSounds(const std::string& itemsKey, bool on)
{
    C3DSoundManager* sounds = GetSoundManager();
    if (!sounds) return;
    if (mMovementLoopHandle != 0) {
        sounds->StopSample(mMovementLoopHandle);
        mMovementLoopHandle = 0;
    }
    CCameraMan* cameras = FindNamedObject<CCameraMan>("CameraMan");
    CCatalogManager* catalog = GetCatalogManager();
    CSGNode* node = GetNode();
    if (!cameras || !catalog || !node) return;
    const float* position = GetNodeWorldPosition(node);
    SListenerFrame listener;
    if (!GetListenerFrame(cameras->GetNearestPlayerCamera(position[0], position[1], position[2]), listener)) return;
    const CValue& value = GetProperty(itemsKey);
    if (value.IsEmpty()) return;
    // Start, loop and stop by position: an empty entry plays nothing in
    // its place.
    CValueList list;
    list.Split(value.ToString(), '|', 0, 0);
    std::vector<std::string> items;
    list.GetStringArray(items);
    for (std::string& item : items) NormalizeKey(item);
    const float source[3] = {position[0], position[1], position[2]};
    int32_t playId = 0;
    const size_t once = on ? 0 : 2;
    if (items.size() > once && !items[once].empty())
        catalog->PlaySoundItem(items[once], playId, source, listener.position, nullptr, 0.0f, 0.0f);
    if (!on || items.size() < 2 || items[1].empty()) return;
    const int32_t result = catalog->AttachSoundItem(items[1], this, mMovementLoopHandle, mfEngineSoundRadius);
    if (result != 0)
        Log(kLogWarning, "Could not attach sound to Actor. Item = \"%s\", Err = %d", host::CShownText(items[1]).c_str(),
            result);
}
