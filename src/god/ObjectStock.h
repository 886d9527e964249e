#pragma once
// Game objects made ahead of play and handed out one at a time, so that an
// effect in play takes an object rather than making one. Each is made the
// way its class makes it (class defaults, model) and enters no database
// while it waits. The network ID it took as it was made is given back at
// once, and the object takes the next one when it is handed out: every
// object in play carries the ID it would have had if it had been made
// then, and the objects made meanwhile keep theirs. An object whose making
// made other game objects (with IDs of their own) cannot be renumbered
// alone and is not kept. The stock owns what it holds; what it hands out
// belongs to the taker.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "god/GameObject.h"

class CObjectStock {
public:
    CObjectStock() = default;
    ~CObjectStock() { Empty(); }
    CObjectStock(CObjectStock&& other) noexcept : mObjects(std::move(other.mObjects)) { other.mObjects.clear(); }
    CObjectStock& operator=(CObjectStock&& other) noexcept
    {
        if (this != &other) {
            Empty();
            mObjects.swap(other.mObjects);
        }
        return *this;
    }
    CObjectStock(const CObjectStock&) = delete;
    CObjectStock& operator=(const CObjectStock&) = delete;

    // Makes objects with make() (a new object, or null when it cannot)
    // until the stock holds count; stops at the first that cannot be kept.
    template <class Make>
    void Fill(size_t count, Make&& make)
    {
        mObjects.reserve(count);
        while (mObjects.size() < count)
            if (!Keep(make(), CGameObject::PeekNextNetID())) break;
    }
    // Whether objects of the class may be made ahead: it is known, and its
    // defaults name no "3dsounditem" (a sound attached as an object is
    // made would be heard where and when it waits).
    static bool CanMakeAhead(const std::string& className);
    // The object made last, with the next network ID; null when empty.
    CGameObject* Take();
    // Destroys what is held.
    void Empty();
    size_t GetCount() const { return mObjects.size(); }

private:
    // Keeps the object made while nextID was the next network ID, and gives
    // the IDs its making took back. False (the object destroyed) when there
    // is none or it took more than its own.
    bool Keep(CGameObject* made, uint32_t nextID);

    std::vector<CGameObject*> mObjects;
};
