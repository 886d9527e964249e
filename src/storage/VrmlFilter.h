#pragma once
// CVrmlFilter is the base of the node filters: each filter class answers one
// node keyword (lower case) and turns a node with that keyword into runtime
// objects, naming further nodes to be handled as its children. Filter classes
// register their factories with the category "VrmlFilter"; the filter
// manager owns the filters it makes. A filter has no data of its own here.
#include <cstdint>
#include <string>
#include <vector>

#include "core/ZOVObject.h"

class CAbsGameObjectDB;
class CGameObject;
class CVrmlNode;

class CVrmlFilter : public CZOVObject {
public:
    static constexpr uint32_t kClassID = 18000;

    CVrmlFilter() = default;
    ~CVrmlFilter() override = default;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CZOVObject::IsKindOf(classID); }

    // Handles one node: reads its fields, creates what it describes
    // (registering game objects with the database when one is given) and may
    // append nested nodes (still owned by the tree) to children, with the
    // context and parent they are to receive. objectName is the caller's for
    // top-level nodes and empty for children; parent is null for top-level
    // nodes. 0: go on with the children; 2: handled, children not walked;
    // anything else is an error that ends the walk.
    virtual int32_t HandleNode(CVrmlNode& node, CZOVObject* context, const std::string& objectName,
                               CAbsGameObjectDB* database, std::vector<CVrmlNode*>& children,
                               CZOVObject*& childContext, CZOVObject* parent, CZOVObject*& childParent) = 0;
    // The node keyword, in lower case.
    virtual void GetKeyword(std::string& keyword) const = 0;
    // A game object of the class made through the class manager (no
    // creation arguments), named from the node's "name" string when it has
    // one; null when none could be made or the class is not a game object
    // (such an object is destroyed).
    virtual CGameObject* CreateGameObject(uint32_t classID, CVrmlNode& node);
};
