#include "craft/TargetingMethods.h"

namespace {

constexpr std::array<STargetingMethod, kTargetingMethodCount> MakeTargetingMethods()
{
    using enum ETargetingPass;
    using enum ETargetingAnswer;
    constexpr bool kPlayer = true;
    return {{
        {"TargetRelease", &CTargeter::ReleaseTarget, kNothing, kZero, false},
        {"SetTarget", &CTargeter::SetTargetByName, kArguments, kOperation, false},
        {"AutoTarget", &CTargeter::AutoTarget, kDefaultDistance, kZero, false},
        {"BeginAutoTarget", &CTargeter::BeginAutoTarget, kNothing, kOperation, false},
        {"EndAutoTarget", &CTargeter::EndAutoTarget, kNothing, kOperation, false},
        {"TargetNext", &CTargeter::TargetNext, kNothing, kZero, false},
        {"TargetNextFriendly", &CTargeter::TargetNextFriendly, kNothing, kZero, false},
        {"TargetNextHostile", &CTargeter::TargetNextHostile, kNothing, kZero, false},
        {"TargetNextNeutral", &CTargeter::TargetNextNeutral, kNothing, kZero, false},
        {"TargetNextUnknown", &CTargeter::TargetNextUnknown, kNothing, kZero, false},
        {"TargetNextOpponent", &CTargeter::TargetNextOpponent, kNothing, kZero, false},
        {"TargetNextAlly", &CTargeter::TargetNextAlly, kNothing, kZero, false},
        {"TargetPrev", &CTargeter::TargetPrev, kNothing, kZero, false},
        {"TargetPrevFriendly", &CTargeter::TargetPrevFriendly, kNothing, kZero, false},
        {"TargetPrevHostile", &CTargeter::TargetPrevHostile, kNothing, kZero, false},
        {"TargetPrevNeutral", &CTargeter::TargetPrevNeutral, kNothing, kZero, false},
        {"TargetPrevUnknown", &CTargeter::TargetPrevUnknown, kNothing, kZero, false},
        {"TargetPrevOpponent", &CTargeter::TargetPrevOpponent, kNothing, kZero, false},
        {"TargetPrevAlly", &CTargeter::TargetPrevAlly, kNothing, kZero, false},
        {"TargetNearFriendly", &CTargeter::TargetNearFriendly, kDefaultDistance, kZero, false},
        {"TargetNearHostile", &CTargeter::TargetNearHostile, kDefaultDistance, kZero, false},
        {"TargetNearNeutral", &CTargeter::TargetNearNeutral, kDefaultDistance, kZero, false},
        {"TargetNearUnknown", &CTargeter::TargetNearUnknown, kDefaultDistance, kZero, false},
        {"TargetNearOpponent", &CTargeter::TargetNearOpponent, kDefaultDistance, kZero, false},
        {"TargetNearAlly", &CTargeter::TargetNearAlly, kDefaultDistance, kZero, false},
        {"TargetNearPlayer", &CTargeter::TargetNearPlayer, kDefaultDistance, kZero, kPlayer},
        {"TargetRandomFriendly", &CTargeter::TargetRandomFriendly, kDefaultDistance, kZero, false},
        {"TargetRandomHostile", &CTargeter::TargetRandomHostile, kDefaultDistance, kZero, false},
        {"TargetRandomNeutral", &CTargeter::TargetRandomNeutral, kDefaultDistance, kZero, false},
        {"TargetRandomUnknown", &CTargeter::TargetRandomUnknown, kDefaultDistance, kZero, false},
        {"TargetRandomOpponent", &CTargeter::TargetRandomOpponent, kDefaultDistance, kZero, false},
        {"TargetRandomAlly", &CTargeter::TargetRandomAlly, kDefaultDistance, kZero, false},
        {"TargetRandomPlayer", &CTargeter::TargetRandomPlayer, kNothing, kZero, kPlayer},
        {"TargetBoresightFriendly", &CTargeter::TargetBoresightFriendly, kNothing, kOperation, false},
        {"TargetBoresightHostile", &CTargeter::TargetBoresightHostile, kNothing, kOperation, false},
        {"TargetBoresightNeutral", &CTargeter::TargetBoresightNeutral, kNothing, kOperation, false},
        {"TargetBoresightUnknown", &CTargeter::TargetBoresightUnknown, kNothing, kOperation, false},
        {"TargetBoresightOpponent", &CTargeter::TargetBoresightOpponent, kNothing, kOperation, false},
        {"TargetBoresightAlly", &CTargeter::TargetBoresightAlly, kNothing, kOperation, false},
        {"TargetBoresight", &CTargeter::TargetBoresight, kNothing, kOperation, false},
        {"SetIncludeTargetFilter", &CTargeter::SetIncludeTargetFilter, kArguments, kOperation, false},
        {"SetExcludeTargetFilter", &CTargeter::SetExcludeTargetFilter, kArguments, kOperation, false},
        {"TargetRevengeTarget", &CTargeter::TargetRevengeTarget, kNothing, kOperation, false},
    }};
}

}  // namespace

constexpr std::array<STargetingMethod, kTargetingMethodCount> kTargetingMethods = MakeTargetingMethods();

namespace {

// The operation's parameters are what the pass column says it is given.
constexpr bool PassMatchesOperation(const STargetingMethod& method)
{
    switch (method.passes) {
        case ETargetingPass::kArguments:
            return std::holds_alternative<int32_t (CTargeter::*)(const CValueList&)>(method.operation);
        case ETargetingPass::kDefaultDistance:
            return std::holds_alternative<CGameObject* (CTargeter::*)(float)>(method.operation);
        case ETargetingPass::kNothing:
            break;
    }
    return !std::holds_alternative<int32_t (CTargeter::*)(const CValueList&)>(method.operation) &&
           !std::holds_alternative<CGameObject* (CTargeter::*)(float)>(method.operation);
}

constexpr bool TableIsConsistent()
{
    for (const STargetingMethod& method : kTargetingMethods)
        if (!PassMatchesOperation(method)) return false;
    return true;
}
static_assert(TableIsConsistent());

}  // namespace

int32_t RunTargetingMethod(const STargetingMethod& method, CTargeter& targeter, const CValueList& args)
{
    struct SRun {
        CTargeter& targeter;
        const CValueList& args;
        int32_t operator()(void (CTargeter::*operation)()) const
        {
            (targeter.*operation)();
            return 0;
        }
        int32_t operator()(CGameObject* (CTargeter::*operation)()) const
        {
            (targeter.*operation)();
            return 0;
        }
        int32_t operator()(CGameObject* (CTargeter::*operation)(float)) const
        {
            (targeter.*operation)(0.0f);
            return 0;
        }
        int32_t operator()(int32_t (CTargeter::*operation)()) const { return (targeter.*operation)(); }
        int32_t operator()(int32_t (CTargeter::*operation)(const CValueList&)) const
        {
            return (targeter.*operation)(args);
        }
    };
    const int32_t result = std::visit(SRun{targeter, args}, method.operation);
    return method.answer == ETargetingAnswer::kOperation ? result : 0;
}
