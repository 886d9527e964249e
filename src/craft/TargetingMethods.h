#pragma once
// The targeting script methods that crafts and turrets share: one table of
// (name, targeter operation, what the operation is given, what the method
// answers), registered in table order by every class that holds a
// targeter. A class picks, through its hooks, whether it answers the two
// player choices and what it does after each operation (a craft answers
// the table's result; a turret syncs its chain and answers 0).
//
// Hooks, a struct with:
//   using Owner = <class derived from CImplementsDispatchMethods and CTargeter>;
//   static constexpr bool kChoosesPlayers;
//   static int32_t Finish(Owner& owner, int32_t answer);  // the method's result
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <variant>

#include "core/DispatchMethods.h"
#include "core/ValueList.h"
#include "craft/Targeter.h"

class CGameObject;

// What the operation is given.
enum class ETargetingPass : uint8_t {
    kNothing,
    kArguments,        // the method's own argument list
    kDefaultDistance,  // 0.0, which the targeter reads as its maximum distance
};

// What the method answers (before the owner's Finish).
enum class ETargetingAnswer : uint8_t {
    kZero,       // 0 whatever the operation did
    kOperation,  // the operation's own result code
};

using TargetingOperation =
    std::variant<void (CTargeter::*)(), CGameObject* (CTargeter::*)(), CGameObject* (CTargeter::*)(float),
                 int32_t (CTargeter::*)(), int32_t (CTargeter::*)(const CValueList&)>;

struct STargetingMethod {
    const char* name;
    TargetingOperation operation;
    ETargetingPass passes;
    ETargetingAnswer answer;
    bool choosesPlayer;  // only classes whose hooks choose players register it
};

inline constexpr std::size_t kTargetingMethodCount = 43;

// The table, in registration order.
extern const std::array<STargetingMethod, kTargetingMethodCount> kTargetingMethods;

// Runs the row's operation on the targeter; the row's answer.
int32_t RunTargetingMethod(const STargetingMethod& method, CTargeter& targeter, const CValueList& args);

template <class Hooks>
class TTargetingMethods {
public:
    using Owner = typename Hooks::Owner;

    static void Register(CImplementsDispatchMethods& object)
    {
        for (std::size_t i = 0; i < kTargetingMethodCount; ++i)
            if (Hooks::kChoosesPlayers || !kTargetingMethods[i].choosesPlayer)
                object.RegisterMethod(kTargetingMethods[i].name, kEntries[i]);
    }
    static void Unregister(CImplementsDispatchMethods& object)
    {
        for (std::size_t i = 0; i < kTargetingMethodCount; ++i)
            if (Hooks::kChoosesPlayers || !kTargetingMethods[i].choosesPlayer)
                object.UnregisterMethod(kTargetingMethods[i].name);
    }

private:
    template <std::size_t I>
    static int32_t Entry(CImplementsDispatchMethods* object, const CValueList& args)
    {
        Owner* owner = dynamic_cast<Owner*>(object);
        if (!owner) return 1;
        CTargeter& targeter = *owner;
        return Hooks::Finish(*owner, RunTargetingMethod(kTargetingMethods[I], targeter, args));
    }
    template <std::size_t... I>
    static constexpr auto MakeEntries(std::index_sequence<I...>)
    {
        return std::array<PFNDispatchMethod, sizeof...(I)>{&Entry<I>...};
    }
    static constexpr auto kEntries = MakeEntries(std::make_index_sequence<kTargetingMethodCount>{});
};
