#pragma once
// The registration object of a node filter class: its factory under its
// class name and base name, filed in the category that filter managers are
// filled from (CFilterManager::AddRegisteredFilters).
#include "core/Factory.h"

inline constexpr const char* kVrmlFilterCategory = "VrmlFilter";

template <class T>
struct SVrmlFilterRegistration {
    SVrmlFilterRegistration(const char* className, const char* baseName)
        : factory(className, baseName), category(factory, kVrmlFilterCategory)
    {
    }
    CStdObjectFactory<T, T::kClassID> factory;
    CFactoryCategoryTag category;
};
