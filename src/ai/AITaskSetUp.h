#pragma once
// The actor AI set-up: turns the properties of a newly created craft into
// a running AI. SetUpActorAI reads "ai", loads the named AI definition file
// through "ResMgr", lets "FilterMgr" build the brain under the name
// "<actor>ai", binds it to the craft and to a flight model made from the
// craft's flight-model information ("fm", default "default.flt"; exactly
// "none" for none), registers and activates it, gives it its
// "initialorders" and attaches the turrets "turrethack1", "turrethack2", ...
// AttachTurret builds one turret: a child craft of the actor with its own
// flight model and sub-brain, hung under a brain of the actor. Failures are
// logged; a turret's never touch the actor's brain or the other turrets.
#include <string>

class CAITask;
class CBrain;
class CCraft;

// The brain built for the craft, or null (no AI, the player's craft, a
// craft that has a brain already, or a failure, which is logged).
CBrain* SetUpActorAI(CAITask& task, CCraft* craft);
// One turret from the actor's property of that key ("<child suffix>|<flight
// info>|<ai file>[|<owner brain suffix>]").
void AttachTurret(CAITask& task, CCraft* actor, const std::string& key);
