#pragma once
// The effect objects of the powers and the power host: plain actors made
// for the moment, kept by Net ID and looked up before each use, so an
// effect that a database rollback or a mission took away is simply gone
// (and made again when next needed), never a dangling pointer.
#include <cstdint>
#include <functional>
#include <string>

class CActor;

// The actor while the database holds it; otherwise the ID is forgotten
// (set to 0) and the answer is null.
CActor* FindPowerEffect(uint32_t& netID);
// A plain actor showing the model at the scale, named after its Net ID,
// `prepare` run on it before it joins the database. Null, nothing left
// behind, when it cannot be made or added.
CActor* MakePowerEffect(const std::string& geometry, float scale, const std::function<void(CActor&)>& prepare,
                        uint32_t& netID);
// 255 x the opacity (0 to 1, clamped), over the object's whole node tree.
void SetPowerEffectOpacity(CActor* effect, float opacity);
// Unglued (when asked) and destroyed, if it still exists; the ID is
// forgotten either way.
void DestroyPowerEffect(uint32_t& netID, bool unglue);
