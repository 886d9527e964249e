#include "hud/DigitalGauge.h"

#include <cmath>

#include "core/ValueList.h"
#include "engine3d/WorldNode.h"

CDigitalGauge::~CDigitalGauge() { ReleaseSegments(); }

void CDigitalGauge::ReleaseSegments() {
    for (CSGNode* node : mSegments) ReleaseNodeReference(node);
    mSegments.clear();
}

void CDigitalGauge::Cleanup() {
    ReleaseSegments();
    CAbsGauge::Cleanup();
}

bool CDigitalGauge::ReadSegmentEntry(const CValueList& parts, float& x, float& y) {
    return parts.GetCount() >= 3 && ReadFiniteFloat(parts.GetAt(1), x) && ReadFiniteFloat(parts.GetAt(2), y);
}

void CDigitalGauge::ApplyProperties() {
    CSGNode* widgetNode = GetNode();
    for (uint32_t n = 1;; ++n) {
        const std::string name = kModelEntry + std::to_string(n);
        const CValue& entry = GetProperty(name);
        if (entry.IsEmpty()) break;
        const CValueList parts(entry.ToString(), ',');
        float x = 0.0f, y = 0.0f;
        if (!ReadSegmentEntry(parts, x, y)) break;
        CWorldNode* model = LoadModelNode(parts.GetAt(0).ToString());
        if (!model) break;
        model->AddRef();
        mSegments.push_back(model);
        if (widgetNode) widgetNode->AddChild(model);
        model->SetLocalPosition(x, y, GetDepth());
        RemoveProperty(name);
    }
}

int32_t CDigitalGauge::SetPosition(float x, float y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return 2;
    for (CSGNode* node : mSegments) {
        auto* model = static_cast<CWorldNode*>(node);
        const float* p = model->GetLocalPosition();
        model->SetLocalPosition(p[0] + (x - mX), p[1] + (y - mY), p[2]);
    }
    mX = x;
    mY = y;
    return 0;
}

void CDigitalGauge::SetDepth(float depth) {
    CScreenWidget::SetDepth(depth);
    for (CSGNode* node : mSegments) {
        auto* model = static_cast<CWorldNode*>(node);
        const float* p = model->GetLocalPosition();
        model->SetLocalPosition(p[0], p[1], depth);
    }
}

void CDigitalGauge::UpdateGeometry(float) {
    const auto count = static_cast<uint32_t>(mSegments.size());
    const auto shown = static_cast<uint32_t>(0.999f + GetFraction(mCurrent) * float(count));
    for (uint32_t i = 0; i < count; ++i) mSegments[i]->SetHiddenFlag(i >= shown);
}
