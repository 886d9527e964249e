#pragma once
// The closing credits: a page whose eighteen text fields ("line1" to
// "line18" under the page) show one credits page at a time from a credits
// file. Each credits page fades in, holds for its duration (counted from
// the start of the fade-in), fades out, and the next follows; after the
// last the page sends "ended". Game-flow scripts drive it through its
// methods; the overseer listens to its events.
#include <array>
#include <cstdint>
#include <string>

#include "core/EventSource.h"
#include "core/PS2Timer.h"
#include "hud/Page.h"

class CCreditsInfo;
class CPageInfo;
class CResourceManager;
class CTextField;

struct CCreditsEvent {
    enum : uint8_t { kStarted = 1, kEnded = 2 };
    uint8_t ucKind = 0;
};
using CCreditsSink = CEventSink<CCreditsEvent>;
using CCreditsSource = CEventSource<CEventSink<CCreditsEvent>, CCreditsEvent>;

class CCreditsPage : public CPage, public CCreditsSource {
public:
    static constexpr uint32_t kClassID = 16140;
    static constexpr uint32_t kNumLines = 18;
    enum : uint8_t { kFadingIn = 1, kFadingOut = 2, kSteady = 3 };
    // Seconds, taken also for a setting that is not a finite number.
    static constexpr float kDefaultFadeUp = 1.0f;
    static constexpr float kDefaultFadeDown = 2.0f;

    CCreditsPage();
    // Gives the credits resource back.
    ~CCreditsPage() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CPage::IsKindOf(classID); }

    // The fade and page timing while running, then the widgets' updates.
    void UpdateWidgets(float realMs, float gameMs) override;
    // The page's geometry, the settings, the credits resource and the line
    // fields.
    void LoadGeometry() override;
    void OnWidgetRemoved(CScreenWidget* widget) override;
    int32_t RegisterDispatchMethods() override;
    int32_t UnregisterDispatchMethods() override;

    // From the first page ("started" when the credits were not running and
    // there is a page); a restart while running sends nothing.
    void Start();
    // While running: clears and sends "ended".
    void Stop();
    // While running; past the last page, or before the first, ends as Stop.
    void MoveToNextPage();
    void MoveToPrevPage();
    void MoveToEnd();

    // --- State ---
    bool IsRunning() const { return mRunning != 0; }
    uint8_t GetFadeState() const { return mFadeState; }
    uint32_t GetPageIndex() const { return mPageIndex; }
    CCreditsInfo* GetCredits() const { return mpCredits; }
    CTextField* GetLineField(uint32_t line) const { return line < kNumLines ? mLineFields[line] : nullptr; }

private:
    void ShowCreditsPage(CPageInfo* page);
    void ClearLines();
    void MoveToPage(uint32_t index);
    void End();
    void ApplyFade();
    // The setting in milliseconds: the default for an empty or non-finite
    // one.
    float FadeSetting(const char* name, float defaultSeconds);
    static CResourceManager* ResourceManager();

    uint8_t mRunning = 0;
    uint8_t mFadeState = kSteady;
    uint32_t mPageIndex = 0;
    CCreditsInfo* mpCredits = nullptr;
    std::array<CTextField*, kNumLines> mLineFields{};
    std::string mTitleFont;
    std::string mFont;
    uint32_t mTitleColour = 0xFFFFFFFFu;
    uint32_t mColour = 0xFFFFFFFFu;
    float mHoldMs = 0.0f;
    float mFadeInMs = 1000.0f;
    float mFadeOutMs = 2000.0f;
    CPS2Timer mStopwatch;
};
