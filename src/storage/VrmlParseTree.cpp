#include "storage/VrmlParseTree.h"

namespace {
constexpr uint32_t kTreeBaseSize = 12;
}  // namespace

CVrmlParseTree::CVrmlParseTree(CResourceGenerator* generator) : CResource(generator) {}

CVrmlParseTree::~CVrmlParseTree() { Unload(); }

void CVrmlParseTree::Unload()
{
    for (CVrmlNode* node : m_nodes) delete node;
    m_nodes.clear();
    mulNodeCount = 0;
}

void CVrmlParseTree::AddNode(CVrmlNode* node) { m_nodes.push_back(node); }

void CVrmlParseTree::AddNodeAtFront(CVrmlNode* node) { m_nodes.insert(m_nodes.begin(), node); }

uint32_t CVrmlParseTree::ComputeSize() const
{
    uint32_t size = GetSize() + kTreeBaseSize;
    for (const CVrmlNode* node : m_nodes) size += node->ComputeSize();
    return size;
}
