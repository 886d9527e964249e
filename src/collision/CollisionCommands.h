#pragma once
// The work of the game's collision console commands. Each handler takes the
// command source's arguments, finds the collision task by its lookup name
// ("CollisionTask") and the actors in the game-object database, and needs
// nothing of the command's owner, so the game's command table can bind them
// as they stand:
//   "UpdateCollisionPositions" ("collpos"), "SnapObjectToTerrain" ("tsnap"),
//   "SetCollisionSmallThreshold" ("csmall"), "SkipCollision" ("sc"),
//   "CollisionDetailDistance" ("cdd"), "HideConstraint".
#include <cstdint>
#include <string>

class CActor;
class CValueList;

namespace CollisionCommands {

int32_t UpdateCollisionPositions(void* owner, CValueList& args, std::string& errorText, int32_t& errorArgument);
// actor [, height]: the actor stands on the terrain below it, raised by height.
int32_t SnapObjectToTerrain(void* owner, CValueList& args, std::string& errorText, int32_t& errorArgument);
int32_t SetCollisionSmallThreshold(void* owner, CValueList& args, std::string& errorText, int32_t& errorArgument);
int32_t SkipCollision(void* owner, CValueList& args, std::string& errorText, int32_t& errorArgument);
int32_t CollisionDetailDistance(void* owner, CValueList& args, std::string& errorText, int32_t& errorArgument);
int32_t HideConstraint(void* owner, CValueList& args, std::string& errorText, int32_t& errorArgument);

// Puts the actor on the terrain at its x and y, offset above it; logs
// "No terrain at x: %f, y: %f." where there is none. False then.
bool SnapActorToTerrain(CActor* actor, float offset);

}  // namespace CollisionCommands
