#pragma once
// A controller's script methods as a table of names and handlers,
// registered and removed in the table's order.
#include <cstdint>
#include <span>

#include "core/DispatchMethods.h"
#include "core/ValueList.h"

struct SScriptMethod {
    const char* name;
    PFNDispatchMethod handler;
};

// A script method that hands its arguments to a member of T; 0 when the
// object is not a T.
template <class T, int32_t (T::*Method)(const CValueList&)>
int32_t ForwardToMember(CImplementsDispatchMethods* object, const CValueList& args)
{
    T* target = dynamic_cast<T*>(object);
    return target ? (target->*Method)(args) : 0;
}

inline void RegisterMethods(CImplementsDispatchMethods& object, std::span<const SScriptMethod> methods)
{
    for (const SScriptMethod& method : methods) object.RegisterMethod(method.name, method.handler);
}

inline void UnregisterMethods(CImplementsDispatchMethods& object, std::span<const SScriptMethod> methods)
{
    for (const SScriptMethod& method : methods) object.UnregisterMethod(method.name);
}
