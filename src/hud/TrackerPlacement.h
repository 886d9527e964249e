#pragma once
// What the radar and objective trackers share in keeping tracker widgets on
// a page: reading the page's settings, naming, adding and destroying the
// widgets.
#include <cstdint>
#include <string>
#include <vector>

class CPage;
class CResource;
class CResourceManager;
class CTargetTracker;

namespace trackerplacement {

// The models a tracker maker's trackers show, loaded when the maker is made
// (with its page, at the mission's load) and kept until it goes: a tracker
// made in play then takes an instance of a model already in memory rather
// than reading it from the disc.
class CKeptModels {
public:
    CKeptModels() = default;
    ~CKeptModels();
    CKeptModels(const CKeptModels&) = delete;
    CKeptModels& operator=(const CKeptModels&) = delete;

    // Loads and keeps the model; an empty name, one kept already or one the
    // resource manager cannot give is nothing (the tracker says so when it
    // needs it).
    void Keep(const std::string& modelID);
    size_t GetCount() const { return mKept.size(); }

private:
    CResourceManager* mpManager = nullptr;
    std::vector<std::string> mNames;
    std::vector<CResource*> mKept;
};

// The page's property as text; empty when absent.
std::string ReadText(CPage* page, const char* name);
// A new target tracker named prefix + number; null when none can be made.
CTargetTracker* MakeTracker(const std::string& name);
// For a widget made ahead of its use: room for the full names that it and
// its gauges take when it is added to the page under the prefix and a
// number, and for the gauges as its children, so that adding it in play
// takes no memory for them.
struct SNameRoom {
    size_t names = 0;
    size_t longest = 0;
};
// The number of names given room and the longest.
SNameRoom ReserveNames(CTargetTracker* widget, CPage* page, const char* prefix);
// Adds the widget to the page; a refusal is logged and the widget kept.
void AddToPage(CPage* page, CTargetTracker* widget);
// Destroys the widget with that Net ID through the database; an ID the
// database no longer holds is nothing.
void DestroyByNetID(uint32_t netID);

} // namespace trackerplacement
