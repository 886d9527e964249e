#include "motion/FreeMoveCtrl.h"

#include <array>
#include <utility>

#include "core/CommandSource.h"
#include "core/Utilities.h"
#include "engine3d/SGNode.h"
#include "geometry/math/Matrix3.h"
#include "god/Actor.h"
#include "motion/MotionUnits.h"

namespace {

// One command: the rate it changes, by one step of plus or minus, and the
// actor's lock flag that blocks it.
struct SCommand {
    const char* name;
    CFreeMoveCtrl::ERate rate;
    int8_t sign;
    uint8_t lock;
};

constexpr SCommand kCommands[] = {
    {"BeginYawLeft", CFreeMoveCtrl::kYawRate, -1, kLockYaw},
    {"EndYawLeft", CFreeMoveCtrl::kYawRate, +1, kLockYaw},
    {"BeginYawRight", CFreeMoveCtrl::kYawRate, +1, kLockYaw},
    {"EndYawRight", CFreeMoveCtrl::kYawRate, -1, kLockYaw},
    {"BeginYawLeftGlobal", CFreeMoveCtrl::kGlobalYawRate, +1, kLockYaw},
    {"EndYawLeftGlobal", CFreeMoveCtrl::kGlobalYawRate, -1, kLockYaw},
    {"BeginYawRightGlobal", CFreeMoveCtrl::kGlobalYawRate, -1, kLockYaw},
    {"EndYawRightGlobal", CFreeMoveCtrl::kGlobalYawRate, +1, kLockYaw},
    {"BeginRollLeft", CFreeMoveCtrl::kRollRate, -1, kLockRoll},
    {"EndRollLeft", CFreeMoveCtrl::kRollRate, +1, kLockRoll},
    {"BeginRollRight", CFreeMoveCtrl::kRollRate, +1, kLockRoll},
    {"EndRollRight", CFreeMoveCtrl::kRollRate, -1, kLockRoll},
    {"BeginPitchUp", CFreeMoveCtrl::kPitchRate, +1, kLockPitch},
    {"EndPitchUp", CFreeMoveCtrl::kPitchRate, -1, kLockPitch},
    {"BeginPitchDown", CFreeMoveCtrl::kPitchRate, -1, kLockPitch},
    {"EndPitchDown", CFreeMoveCtrl::kPitchRate, +1, kLockPitch},
    {"BeginForward", CFreeMoveCtrl::kYRate, +1, kLockY},
    {"EndForward", CFreeMoveCtrl::kYRate, -1, kLockY},
    {"BeginBackward", CFreeMoveCtrl::kYRate, -1, kLockY},
    {"EndBackward", CFreeMoveCtrl::kYRate, +1, kLockY},
    {"BeginUp", CFreeMoveCtrl::kZRate, +1, kLockZ},
    {"EndUp", CFreeMoveCtrl::kZRate, -1, kLockZ},
    {"BeginDown", CFreeMoveCtrl::kZRate, -1, kLockZ},
    {"EndDown", CFreeMoveCtrl::kZRate, +1, kLockZ},
    {"BeginLeft", CFreeMoveCtrl::kXRate, -1, kLockX},
    {"EndLeft", CFreeMoveCtrl::kXRate, +1, kLockX},
    {"BeginRight", CFreeMoveCtrl::kXRate, +1, kLockX},
    {"EndRight", CFreeMoveCtrl::kXRate, -1, kLockX},
};
constexpr size_t kCommandCount = std::size(kCommands);

// Each row's handler knows its row; arguments are ignored.
template <size_t Row>
int32_t CommandHandler(void* owner, CValueList&, std::string&, int32_t&)
{
    static_cast<CFreeMoveCtrl*>(owner)->RunCommand(Row);
    return 0;
}

template <size_t... Rows>
constexpr std::array<PFNCommandHandler, sizeof...(Rows)> MakeHandlers(std::index_sequence<Rows...>)
{
    return {&CommandHandler<Rows>...};
}

constexpr auto kHandlers = MakeHandlers(std::make_index_sequence<kCommandCount>());

constexpr bool IsTurnRate(CFreeMoveCtrl::ERate rate) { return rate < CFreeMoveCtrl::kXRate; }

// The actor's own rotation (rows: its local axes); the identity without a node.
CMatrix3 OwnRotation(CActor* actor)
{
    CSGNode* node = actor->GetNode();
    return node ? node->GetLocalRotation() : CMatrix3();
}

}  // namespace

size_t CFreeMoveCtrl::GetCommandCount() { return kCommandCount; }

const char* CFreeMoveCtrl::GetCommandName(size_t row) { return row < kCommandCount ? kCommands[row].name : nullptr; }

int32_t CFreeMoveCtrl::RegisterCommands(CCommandSource* source)
{
    if (!source) return 0;
    for (size_t row = 0; row < kCommandCount; ++row)
        source->RegisterCommandWithUsage(kCommands[row].name, "", "", "", this, kHandlers[row]);
    return 0;
}

int32_t CFreeMoveCtrl::UnregisterCommands(CCommandSource* source)
{
    if (!source) return 0;
    for (const SCommand& command : kCommands) source->RemoveOwnedCommands(command.name, this);
    return 0;
}

void CFreeMoveCtrl::RunCommand(size_t row)
{
    if (row >= kCommandCount) return;
    const SCommand& command = kCommands[row];
    CActor* actor = GetActor();
    if (!actor || (actor->GetLockFlags() & command.lock)) return;
    mPresses[command.rate] += command.sign;
    mRates[command.rate] = static_cast<float>(mPresses[command.rate]) *
                           (IsTurnRate(command.rate) ? mRotationStep : mTranslationStep);
}

void CFreeMoveCtrl::Rescale(ERate first, ERate last, float newStep)
{
    // From the count of presses, not from the old rate: a rate scaled by
    // newStep / oldStep drifts by rounding, and its End commands would then
    // leave it a little off zero for ever.
    for (int rate = first; rate <= last; ++rate) mRates[rate] = static_cast<float>(mPresses[rate]) * newStep;
}

void CFreeMoveCtrl::SetRotationStep(float step)
{
    mRotationStep = step;
    Rescale(kYawRate, kPitchRate, step);
}

void CFreeMoveCtrl::SetTranslationStep(float step)
{
    mTranslationStep = step;
    Rescale(kXRate, kZRate, step);
}

int32_t CFreeMoveCtrl::Update(float realMs, float)
{
    CActor* actor = GetActor();
    if (!actor || !IsActive()) return 0;
    const float t = realMs;
    // Degrees per second times milliseconds.
    auto angle = [t](float rate) { return kDegreesToRadians * (0.001f * (rate * t)); };
    if (mRates[kYawRate] != 0.0f) actor->Yaw(angle(mRates[kYawRate]));
    if (mRates[kRollRate] != 0.0f) actor->Roll(angle(mRates[kRollRate]));
    if (mRates[kPitchRate] != 0.0f) actor->Pitch(angle(mRates[kPitchRate]));

    if (mRates[kGlobalYawRate] != 0.0f) {
        // Each local axis turned about the world's vertical axis.
        const float a = angle(mRates[kGlobalYawRate]);
        CMatrix3 turn;
        if (a != 0.0f) {
            const float c = FastCos(a);
            const float s = FastSin(a);
            turn.SetRow(0, CVector3(c, s, 0.0f));
            turn.SetRow(1, CVector3(-s, c, 0.0f));
            turn.SetRow(2, CVector3(0.0f, 0.0f, 1.0f));
        }
        CMatrix3 turned;
        CMatrix3::Multiply(turned, OwnRotation(actor), turn);
        actor->SetRotation(turned);
    }

    if (mRates[kXRate] == 0.0f && mRates[kYRate] == 0.0f && mRates[kZRate] == 0.0f) return 0;
    const CVector3 d(0.0001f * (mRates[kXRate] * t), 0.0001f * (mRates[kYRate] * t),
                     0.0001f * (mRates[kZRate] * t));
    actor->Translate(OwnRotation(actor).Transform(d));
    return 0;
}
