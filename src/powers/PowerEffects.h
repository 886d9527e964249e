#pragma once
// The effect objects of the powers and the power host: plain actors made
// for the moment, kept by Net ID and looked up before each use, so an
// effect that a database rollback or a mission took away is simply gone
// (and made again when next needed), never a dangling pointer.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "god/ObjectStock.h"

class CActor;
class CGameObject;

// Effect objects made ahead, as a mission loads, for a power to take in
// play rather than make. Each is made as play would make it; a node its
// making hung at a root of the scene (the world's or the dynamic one) is
// taken out while it waits, so nothing draws it and no root's children
// change, and hung back at the end of that root when it is taken, where
// its making in play would have put it. An object whose node hangs
// anywhere else, or that is no actor, is not kept. Net IDs as the object
// stock gives them: those of an object made when taken.
class CPowerEffectStock {
public:
    // Makes objects with make() until `count` are held.
    void Fill(size_t count, const std::function<CGameObject*()>& make);
    // The next object, hung back in the scene; null when none is held.
    CActor* Take();
    void Empty() { mObjects.Empty(); }
    size_t GetCount() const { return mObjects.GetCount(); }

private:
    enum ERoot : uint8_t { kUnknown, kNoRoot, kWorldRoot, kDynamicRoot };
    CObjectStock mObjects;
    // Where the making hangs a node: one answer for every object made.
    ERoot mRoot = kUnknown;
};

// The actor while the database holds it; otherwise the ID is forgotten
// (set to 0) and the answer is null.
CActor* FindPowerEffect(uint32_t& netID);
// A plain actor showing the model at the scale, named after its Net ID,
// `prepare` run on it before it joins the database. Taken from the stock
// when it holds one (made with MakePowerEffectObject for the same model
// and scale). Null, nothing left behind, when it cannot be made or added.
CActor* MakePowerEffect(const std::string& geometry, float scale, const std::function<void(CActor&)>& prepare,
                        uint32_t& netID, CPowerEffectStock* stock = nullptr);
// The actor of MakePowerEffect as it is before it is named and added: the
// model loaded at the scale. Null when it cannot be made.
CActor* MakePowerEffectObject(const std::string& geometry, float scale);
// 255 x the opacity (0 to 1, clamped), over the object's whole node tree.
void SetPowerEffectOpacity(CActor* effect, float opacity);
// Unglued (when asked) and destroyed, if it still exists; the ID is
// forgotten either way.
void DestroyPowerEffect(uint32_t& netID, bool unglue);
