#pragma once
// A named instance kept between lookups: looked up again only when the
// class manager's named instances may have changed (a name registered or
// withdrawn, a manager made or destroyed), so a withdrawn object never
// leaves a dangling pointer behind, and a caller on a busy path pays for
// the name lookup and its down-cast only once.

#include <cstdint>
#include <string>
#include <utility>

#include "core/ClassManager.h"

template <class T>
class CNamedObjectCache {
public:
    explicit CNamedObjectCache(std::string name) : mName(std::move(name)) {}

    T* Get()
    {
        if (mGeneration != CClassManager::GetNamedObjectsGeneration()) {
            mpObject = FindNamedObject<T>(mName);
            // Read after the lookup, which may itself make the class manager.
            mGeneration = CClassManager::GetNamedObjectsGeneration();
        }
        return mpObject;
    }

private:
    std::string mName;
    T* mpObject = nullptr;
    uint64_t mGeneration = UINT64_MAX;
};
