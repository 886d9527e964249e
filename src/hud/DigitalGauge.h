#pragma once
// CDigitalGauge shows its value as a row of separate segment models: with N
// segments the first ceil(fraction x N) are shown (a fractional part below
// a thousandth of a segment is dropped). The models come from the numbered
// "model" properties ("model1" = "<model>, x, y", offsets from the gauge's
// position) when the gauge joins its page, and hang under the widget's own
// node, so the rotation turns the whole row. Each entry holds one reference
// on its node. It lays out no sub-mesh.
#include <cstdint>
#include <string>
#include <vector>

#include "hud/AbsGauge.h"

class CSGNode;
class CWorldNode;

class CDigitalGauge : public CAbsGauge {
public:
    static constexpr uint32_t kClassID = 16065;
    // The numbered segment entries: "model1", "model2" ...
    static constexpr const char* kModelEntry = "model";

    CDigitalGauge() = default;
    // Gives the segment models back.
    ~CDigitalGauge() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CAbsGauge::IsKindOf(classID); }

    // Gives the segment models back, then the game object's clean-up.
    void Cleanup() override;
    // Loads "model1", "model2" ... up to the first missing, malformed or
    // unloadable entry, which stays a property; the loaded ones are removed.
    void ApplyProperties() override;
    // Moves every segment model by the change of the position; 2 for a
    // position that is not a finite number.
    int32_t SetPosition(float x, float y) override;
    // Every segment model's z.
    void SetDepth(float depth) override;
    void UpdateGeometry(float previousValue) override;

    const std::vector<CSGNode*>& GetSegmentModels() const { return mSegments; }

    // The (x, y) offset of a segment entry "<model>, x, y[, ...]" split at
    // ','; false unless there are three components and both offsets are
    // finite numbers.
    static bool ReadSegmentEntry(const class CValueList& parts, float& x, float& y);

private:
    void ReleaseSegments();

    float mX = 0.0f;
    float mY = 0.0f;
    std::vector<CSGNode*> mSegments;
};
