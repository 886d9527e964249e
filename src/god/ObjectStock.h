#pragma once
// Game objects made ahead of play and handed out one at a time, so that an
// effect or a widget in play takes an object rather than making one. Each
// is made the way its class makes it (class defaults, model, parts) and
// enters no database while it waits. The network IDs its making took are
// given back at once, and it takes the next ones when it is handed out:
// every object in play carries the ID it would have had if it had been
// made then, and the objects made meanwhile keep theirs. An object whose
// making numbered a game object it does not hold (one kept elsewhere)
// cannot be renumbered alone: it is not kept, and the IDs stay taken, so
// no ID is ever given twice. The stock owns what it holds; what it hands
// out belongs to the taker.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "god/GameObject.h"

class CObjectStock {
public:
    // How the stock finds the game objects made with one of its objects:
    // called with the object and a visitor, it visits every one of them
    // (the object itself included). By default the object is made alone.
    struct SMadeAlone {
        template <class Visit>
        void operator()(CGameObject* object, Visit&& visit) const
        {
            visit(object);
        }
    };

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
    template <class Make, class ForEachMade = SMadeAlone>
    void Fill(size_t count, Make&& make, ForEachMade forEachMade = {})
    {
        mObjects.reserve(count);
        while (mObjects.size() < count) {
            const uint32_t first = CGameObject::PeekNextNetID();
            CGameObject* made = make();
            uint32_t held = 0;
            if (made) forEachMade(made, [&held](CGameObject*) { ++held; });
            if (!Keep(made, first, held)) break;
        }
    }
    // The object made last, it and the objects made with it numbered as if
    // made now; null when empty. forEachMade is the one it was filled with.
    template <class ForEachMade = SMadeAlone>
    CGameObject* Take(ForEachMade forEachMade = {})
    {
        if (mObjects.empty()) return nullptr;
        const SKept kept = mObjects.back();
        mObjects.pop_back();
        const uint32_t first = CGameObject::PeekNextNetID();
        forEachMade(kept.object, [&](CGameObject* made) {
            made->SetNetID(SerialAfter(first, SerialsFrom(kept.firstSerial, made->GetNetID())));
        });
        CGameObject::SetNetIDCounter(SerialAfter(first, kept.serials - 1));
        return kept.object;
    }
    // Whether objects of the class may be made ahead: it is known, and its
    // defaults name no "3dsounditem" (a sound attached as an object is
    // made would be heard where and when it waits).
    static bool CanMakeAhead(const std::string& className);
    // Destroys what is held.
    void Empty();
    size_t GetCount() const { return mObjects.size(); }

private:
    struct SKept {
        CGameObject* object = nullptr;
        // The first serial its making took, and how many it took.
        uint32_t firstSerial = 0;
        uint32_t serials = 0;
    };
    // Keeps the object made while first was the next serial, when the
    // serials its making took are the held objects' own, and gives them
    // back. False (the object destroyed) when there is none or it is not
    // kept.
    bool Keep(CGameObject* made, uint32_t first, uint32_t held);
    // Serials run from 1 to the mask and then start again at 1.
    static uint32_t SerialsFrom(uint32_t first, uint32_t serial);
    static uint32_t SerialAfter(uint32_t first, uint32_t steps);

    std::vector<SKept> mObjects;
};
