#pragma once
// A concrete screen widget for tests of pages and the page manager: it
// records the calls a page and the page reader make on it (Update,
// SetPosition, SetSize, SetDepth, ApplyProperties), counts the widgets
// alive, asks for updates while
// needsUpdate is set, and carries a world node so that it can be shown and
// scaled. EnlistTestWidgetClass lists its class record ("CTestWidget",
// under CScreenWidget) among the static registrations; call it before
// RegisterStaticClasses. CRecordingPage is a page that records what is
// called on it; EnlistRecordingPageClass lists "CRecordingPage" the same way.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "hud/Page.h"
#include "hud/ScreenWidget.h"

class CTestWidget : public CScreenWidget {
public:
    static constexpr uint32_t kClassID = 99160;

    CTestWidget();
    ~CTestWidget() override { --live; }

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CScreenWidget::IsKindOf(classID); }

    bool NeedsUpdate() override { return needsUpdate; }
    void Update(float realMs, float gameMs) override
    {
        updates.emplace_back(realMs, gameMs);
        if (onUpdate) onUpdate();
    }
    int32_t SetPosition(float x, float y) override
    {
        positions.emplace_back(x, y);
        return 0;
    }
    int32_t SetSize(float height, float width) override
    {
        sizes.emplace_back(height, width);
        return 0;
    }
    void SetDepth(float depth) override
    {
        depths.push_back(depth);
        CScreenWidget::SetDepth(depth);
    }
    void ApplyProperties() override { ++appliedProperties; }

    bool needsUpdate = false;
    std::function<void()> onUpdate; // run after each recorded update
    std::vector<std::pair<float, float>> updates;   // (real, game)
    std::vector<std::pair<float, float>> positions; // (x, y)
    std::vector<std::pair<float, float>> sizes;     // (height, width)
    std::vector<float> depths;
    int appliedProperties = 0;
    // Test widgets constructed and not yet destroyed.
    static inline int live = 0;
};

void EnlistTestWidgetClass();

class CRecordingPage : public CPage {
public:
    static constexpr uint32_t kClassID = 99161;
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CPage::IsKindOf(classID); }
    void OnWidgetRemoved(CScreenWidget* widget) override { removed.push_back(widget); }
    void OnActivate(int32_t argument) override { activations.push_back(argument); }
    void OnShow() override { ++shows; }
    void OnHide() override { ++hides; }
    std::vector<CScreenWidget*> removed;
    std::vector<int32_t> activations;
    int shows = 0, hides = 0;
};

void EnlistRecordingPageClass();
