#pragma once
// What the radar and objective trackers share in keeping tracker widgets on
// a page: reading the page's settings, naming, adding and destroying the
// widgets.
#include <cstdint>
#include <string>

class CPage;
class CTargetTracker;

namespace trackerplacement {

// The page's property as text; empty when absent.
std::string ReadText(CPage* page, const char* name);
// A new target tracker named prefix + number; null when none can be made.
CTargetTracker* MakeTracker(const std::string& name);
// Adds the widget to the page; a refusal is logged and the widget kept.
void AddToPage(CPage* page, CTargetTracker* widget);
// Destroys the widget with that Net ID through the database; an ID the
// database no longer holds is nothing.
void DestroyByNetID(uint32_t netID);

} // namespace trackerplacement
