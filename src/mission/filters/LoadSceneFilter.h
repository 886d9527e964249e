#pragma once
// "loadscene": a mission-file node that loads the scene description its
// "filename" names into the game's scene object ("Scene") and applies it,
// unless that scene is the one loaded already. A missing field or a scene
// that cannot be loaded is logged and the file goes on: the node always
// answers 0 and builds nothing the mission manager owns.
#include <cstdint>
#include <string>
#include <vector>

#include "storage/VrmlFilter.h"

class CLoadSceneFilter : public CVrmlFilter {
public:
    static constexpr uint32_t kClassID = 19018;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CVrmlFilter::IsKindOf(classID); }
    void GetKeyword(std::string& keyword) const override { keyword = "loadscene"; }
    int32_t HandleNode(CVrmlNode& node, CZOVObject* context, const std::string& objectName,
                       CAbsGameObjectDB* database, std::vector<CVrmlNode*>& children, CZOVObject*& childContext,
                       CZOVObject* parent, CZOVObject*& childParent) override;
};
