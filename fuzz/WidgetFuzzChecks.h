// What the widget targets share: the words of a command line read as
// numbers, and the check that a scene subtree holds only finite transforms.
#pragma once

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "engine3d/SGNode.h"

namespace widgetfuzz {

inline bool IsFinite(const float* v, int n)
{
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

// Every node under the root has a finite local position, scale and rotation.
inline bool NodesAreFinite(CSGNode* root)
{
    if (!root) return true;
    std::vector<CSGNode*> nodes;
    root->CollectNodes(nodes);
    for (const CSGNode* node : nodes) {
        if (!IsFinite(node->GetLocalPosition(), 3) || !IsFinite(node->GetLocalScale(), 3)) return false;
        for (int r = 0; r < 3; ++r)
            if (!IsFinite(node->GetLocalRotation().m[r], 3)) return false;
    }
    return true;
}

// The next word as strtof reads it ("nan", "-inf", 1e39 ...).
inline float Number(std::istringstream& words)
{
    std::string word;
    words >> word;
    return std::strtof(word.c_str(), nullptr);
}

inline long Whole(std::istringstream& words)
{
    std::string word;
    words >> word;
    return std::strtol(word.c_str(), nullptr, 10);
}

} // namespace widgetfuzz
