#include "hud/TargetViewer.h"

#include <cmath>

#include "core/ClassManager.h"
#include "craft/Craft.h"
#include "engine3d/WorldNode.h"

namespace {

constexpr const char* kFriendlyModel = "friendlymodel";
constexpr const char* kHostileModel = "hostilemodel";

void HideModel(CWorldNode* model, bool hidden)
{
    if (model) model->SetHiddenFlag(hidden);
}

} // namespace

CTargetViewer::CTargetViewer()
{
    if (CClassManager* manager = GetClassManager()) {
        if (auto* node = dynamic_cast<CWorldNode*>(manager->CreateObject(CWorldNode::kClassID, nullptr)))
            SetNode(node);
    }
}

CTargetViewer::~CTargetViewer() { DropModels(); }

void CTargetViewer::DropModels()
{
    ReleaseNodeReference(mpFriendlyNode);
    ReleaseNodeReference(mpHostileNode);
    mpFriendlyNode = nullptr;
    mpHostileNode = nullptr;
}

void CTargetViewer::Cleanup()
{
    DropModels();
    CScreenWidget::Cleanup();
}

int32_t CTargetViewer::SetPosition(float x, float y)
{
    if (!std::isfinite(x) || !std::isfinite(y)) return 2;
    if (auto* node = dynamic_cast<CWorldNode*>(GetNode())) node->SetLocalPosition(x, y, GetDepth());
    return 0;
}

void CTargetViewer::SetDepth(float depth)
{
    CScreenWidget::SetDepth(depth);
    auto* node = dynamic_cast<CWorldNode*>(GetNode());
    if (!node) return;
    const float* p = node->GetLocalPosition();
    node->SetLocalPosition(p[0], p[1], depth);
}

void CTargetViewer::ApplyProperties()
{
    for (auto [name, field] : {std::pair{kFriendlyModel, &mpFriendlyNode}, std::pair{kHostileModel, &mpHostileNode}}) {
        const CValue& value = GetProperty(name);
        if (value.IsEmpty()) continue;
        ReleaseNodeReference(*field);
        *field = LoadModelNode(value.ToString());
        if (!*field) continue;
        (*field)->AddRef();
        HideModel(*field, true);
        if (CSGNode* node = GetNode()) node->AddChild(*field);
    }
}

void CTargetViewer::SetTarget(CGameObject* target)
{
    if (!mpOwnerCraft) return;
    HideModel(mpFriendlyNode, true);
    HideModel(mpHostileNode, true);
    if (!target) return;
    const uint8_t a = mpOwnerCraft->GetAffiliation();
    const uint8_t b = target->GetAffiliation();
    const bool sided = (a == kAffiliationFriendly || a == kAffiliationHostile) &&
                       (b == kAffiliationFriendly || b == kAffiliationHostile);
    if (!sided) return;
    HideModel(a == b ? mpFriendlyNode : mpHostileNode, false);
}
