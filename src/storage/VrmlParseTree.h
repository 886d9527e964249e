#pragma once
// A parsed VRML 2.0 text: its top-level nodes in file order, owned by the
// tree, and the count of nodes of every depth that the reader read. Readers
// fill a tree and the filter manager walks it through CAbsVrmlParseTree;
// CVrmlParseTree is the resource the "wrl" generator makes, so the resource
// manager owns it and it is never deleted by its users.
#include <cstdint>
#include <vector>

#include "storage/Resource.h"
#include "storage/VrmlNode.h"

// The resource type number of VRML scripts ("wrl").
constexpr uint16_t kVrmlScriptResType = 0x601;

class CAbsVrmlParseTree {
public:
    using NodeList = std::vector<CVrmlNode*>;

    CAbsVrmlParseTree() = default;
    CAbsVrmlParseTree(const CAbsVrmlParseTree&) = delete;
    CAbsVrmlParseTree& operator=(const CAbsVrmlParseTree&) = delete;
    virtual ~CAbsVrmlParseTree() = default;

    // Both take the node.
    virtual void AddNode(CVrmlNode* node) = 0;
    virtual void AddNodeAtFront(CVrmlNode* node) = 0;
    virtual const NodeList& GetNodes() const = 0;

    // Nodes of every depth read by the last complete read.
    uint32_t GetNodeCount() const { return mulNodeCount; }
    void SetNodeCount(uint32_t count) { mulNodeCount = count; }

protected:
    uint32_t mulNodeCount = 0;
};

class CVrmlParseTree : public CResource, public CAbsVrmlParseTree {
public:
    explicit CVrmlParseTree(CResourceGenerator* generator = nullptr);
    ~CVrmlParseTree() override;

    uint16_t GetResTypeID() const override { return kVrmlScriptResType; }
    // Destroys every node and sets the node count to 0.
    void Unload() override;
    bool IsPurgeable() const override { return false; }

    void AddNode(CVrmlNode* node) override;
    void AddNodeAtFront(CVrmlNode* node) override;
    const NodeList& GetNodes() const override { return m_nodes; }

    // The resource's current size, 12, and the sizes of all nodes.
    uint32_t ComputeSize() const;

private:
    NodeList m_nodes;  // owned
};
