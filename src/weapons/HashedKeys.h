#pragma once
// A fixed list of property keys told apart by their secondary hash, as the
// projectiles' built-in handlers match them: a key with the same hash as a
// listed one counts as that key.
#include <string>

#include "core/StringHash.h"

template <int N>
class THashedKeys {
public:
    explicit THashedKeys(const char* const (&keys)[N])
    {
        for (int i = 0; i < N; ++i) mHashes[i] = SecondaryHashString(keys[i]);
    }
    // The index of the key with the name's hash, or N.
    int Find(const std::string& name) const
    {
        const uint32_t hash = SecondaryHashString(name);
        for (int i = 0; i < N; ++i)
            if (mHashes[i] == hash) return i;
        return N;
    }

private:
    uint32_t mHashes[N] = {};
};
