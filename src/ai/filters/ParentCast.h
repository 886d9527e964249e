#pragma once
// The parent a node filter is handed, as the class it needs. The walk
// hands nearly every AI node an agent, a brain, a sub-brain or a thinker;
// for objects of exactly those classes the cast is a static one after a
// type test, which costs a fraction of dynamic_cast's search through the
// game object's several bases. Any other object goes through dynamic_cast,
// so the answer is always dynamic_cast's.
#include <type_traits>
#include <typeinfo>

#include "ai/Agent.h"
#include "ai/Brain.h"
#include "ai/DoNothingThinker.h"
#include "ai/SubBrain.h"
#include "core/ZOVObject.h"

namespace aifilter {

namespace detail {

// The object, of exactly the class TExact, as T: null when TExact is no T.
template <class T, class TExact>
T* ExactAs(CZOVObject* object)
{
    if constexpr (std::is_base_of_v<T, TExact>)
        return static_cast<TExact*>(object);
    else
        return nullptr;
}

}  // namespace detail

template <class T>
T* ParentAs(CZOVObject* parent)
{
    if (!parent) return nullptr;
    const std::type_info& type = typeid(*parent);
    if (type == typeid(CAgent)) return detail::ExactAs<T, CAgent>(parent);
    if (type == typeid(CDoNothingThinker)) return detail::ExactAs<T, CDoNothingThinker>(parent);
    if (type == typeid(CBrain)) return detail::ExactAs<T, CBrain>(parent);
    if (type == typeid(CSubBrain)) return detail::ExactAs<T, CSubBrain>(parent);
    return dynamic_cast<T*>(parent);
}

}  // namespace aifilter
