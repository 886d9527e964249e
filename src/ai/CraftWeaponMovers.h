#pragma once
// The weapon movers a brain makes when it learns its craft: one cone-based
// firer for each "coneweapon" + N property and one secondary trigger for
// each "secondaryweapon" + N, N counting 0, 1, 2, ... up to the first
// missing number, each configured by its family's optional properties.
// Every property read is removed from the craft, so that making them again
// (a second SetCraft) adds nothing.
class CBrain;
class CCraft;

void AddCraftWeaponMovers(CBrain& brain, CCraft& craft);
