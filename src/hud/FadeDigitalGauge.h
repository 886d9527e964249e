#pragma once
// CFadeDigitalGauge is a digital gauge whose segments each run a small state
// machine with models of their own: a segment being refilled fades in,
// flashes bright and settles lit; during a power-up run ("poweringup") the
// lit segments fade out one after another from the top after a short delay,
// and the segment on which the given number of them has faded shows the
// upgrade model. Timers run on the game milliseconds of Update, so a paused
// game (0) stands still. Entries: "model1" = "<main>, x, y[, <fade>,
// <bright>, <upgrade>]". Each model held holds one reference on its node.
#include <cstdint>
#include <string>
#include <vector>

#include "hud/AbsGauge.h"

class CAbsMesh;
class CSGNode;
class CWorldNode;

// One segment of a fade-digital gauge.
struct CFadeSegment {
    enum EState : uint8_t { Lit = 0, Off = 1, FadingIn = 2, Bright = 3, FadingOut = 4, Upgraded = 5 };

    CSGNode* main = nullptr;    // shown while lit
    CSGNode* fade = nullptr;    // shown while fading in or out
    CSGNode* bright = nullptr;  // shown during the bright flash
    CSGNode* upgrade = nullptr; // shown when the segment carries the upgrade
    float timer = 0.0f;         // seconds in the current timed state
    uint8_t state = Off;
    // The meshes an opacity given to the fade model reaches, as found when
    // its subtree had the serial fadeSerial: a fade's frame sets them
    // without walking the model again.
    std::vector<CAbsMesh*> fadeMeshes;
    uint32_t fadeSerial = 0;
};

class CFadeDigitalGauge : public CAbsGauge {
public:
    static constexpr uint32_t kClassID = 16117;

    CFadeDigitalGauge();
    // Gives the segment models back.
    ~CFadeDigitalGauge() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CAbsGauge::IsKindOf(classID); }

    // Gives the segment models back, then the game object's clean-up.
    void Cleanup() override;
    // Reads the numbered entries (each removed) until a missing one or one
    // whose main model does not load; that one keeps a record.
    void ApplyProperties() override;
    int32_t SetPosition(float x, float y) override;
    void SetDepth(float depth) override;
    void UpdateGeometry(float previousValue) override;
    bool NeedsUpdate() override { return true; }
    // Advances the timers by the game time; nothing moves at 0 (or for a
    // game time that is not a positive number).
    void Update(float realMs, float gameMs) override;

    // (unsigned)(0.999 + fraction of the value x number of segments).
    uint32_t GetLitCount(float value) const;
    // Hides the model of the old state, shows that of the new one; states
    // whose model is missing are passed through.
    void SetSegmentState(uint32_t segment, uint8_t state);
    // Activates the catalog item the property names, when a catalog can.
    void PlayCatalogItem(const std::string& propertyName);

    // --- Properties: "fadeintime", "brighttime", "fadeouttime",
    // "fadeoutdelay" (seconds), "fadeoutnumber", "poweringup", "recharges" ---
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;

    const std::vector<CFadeSegment>& GetSegments() const { return mSegments; }
    uint32_t GetFadedCount() const { return mFadedCount; }

    // Defined with the folder's registrations.
    static CStaticNameSet msBuiltinNames;

private:
    void ReleaseSegments();
    // One extra model of an entry: referenced, hidden, hung under the widget
    // at (x, y, depth); none when the ID does not load.
    CSGNode* LoadSegmentModel(const std::string& modelID, float x, float y);

    // The opacity of the segment's fade model, as CSGNode::SetAlpha (flag 0,
    // recursive) gives it; the meshes are looked up again only when the
    // model's subtree changed.
    static void SetFadeAlpha(CFadeSegment& segment, uint8_t alpha);
    // Records the segment's new state and whether Update has to run its timer.
    void StoreState(uint32_t index, uint8_t state);

    std::vector<CFadeSegment> mSegments;
    // One bit per segment whose state runs a timer (fading in, bright,
    // fading out), so a frame visits only those.
    std::vector<uint64_t> mTimed;
    float mX = 0.0f;
    float mY = 0.0f;
    float mFadeInTime = 1.0f;
    float mBrightTime = 1.0f;
    float mFadeOutDelay = 0.3f;
    float mFadeOutTime = 1.0f;
    uint32_t mFadeOutNumber = 5;
    uint8_t mPoweringUp = 0;
    uint8_t mRecharges = 1;
    uint8_t mDelayPhase = 0; // 0 none, 1 waiting for the fade-out delay, 2 delay over
    float mDelayTimer = 0.0f;
    uint32_t mFadedCount = 0;
};
