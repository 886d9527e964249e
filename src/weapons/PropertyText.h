#pragma once
// The text of an optional property (an item or a class name): none when the
// property is not set. The lookup of a property that is not there answers a
// slot of a ring shared by every property set, whose text an earlier lookup
// may have left there; only the value's kind says that it is empty.
#include <string>

#include "core/PropertySet.h"
#include "core/Value.h"

inline std::string PropertyText(CPropertySet& object, const char* key)
{
    const CValue& value = object.GetProperty(key);
    return value.IsEmpty() ? std::string() : value.AsString();
}
