#pragma once
// The cinematic letterbox: two black bars, at the top and the bottom of the
// main viewport, that slide in and out at a given rate; in full-screen mode
// one quad over the whole screen whose opacity follows the same transition
// (a fade to a colour). It draws in the main viewport's first overlay scene
// (a full-screen one in the full-screen panel's, over the pages there), in
// screen pixels, and tells its sinks when a transition begins (at once)
// and ends (at the start of the update after it was reached). Lengths are in
// screen pixels except "size", given in units of a 448-line screen. Without
// "3DEngine" or "ResMgr" it is made without its overlay node or material
// and shows nothing.
#include <cstdint>

#include "core/EventSource.h"
#include "god/GameObject.h"
#include "weapons/ActiveObject.h"

class CAbsSubMesh;
class CLetterbox;
class CMeshNode;
class CModelNode;

struct CLetterboxEvent {
    enum : uint8_t { kShowBegun = 1, kFullyShown = 2, kHideBegun = 3, kFullyHidden = 4 };
    CLetterbox* pLetterbox = nullptr;
    uint8_t ucKind = 0;
};
using CLetterboxSink = CEventSink<CLetterboxEvent>;
using CLetterboxSource = CEventSource<CEventSink<CLetterboxEvent>, CLetterboxEvent>;

class CLetterbox : public CActiveObject, public CLetterboxSource {
public:
    static constexpr uint32_t kClassID = 16090;
    enum : uint8_t { kIdle = 0, kShowing = 1, kHiding = 2 };
    // Sizes are given for a screen of this many lines.
    static constexpr float kReferenceLines = 448.0f;
    static constexpr float kDefaultSize = 44.0f;
    static constexpr float kDefaultRate = 20.0f;
    static constexpr float kDefaultDepth = 2.0f;

    CLetterbox();
    ~CLetterbox() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CActiveObject::IsKindOf(classID); }

    // "Activate", "Deactivate", "OnFull", "OffFull", "SetColor" (three
    // bytes), "SetSyncTimer" (seconds); each answers 0, and a wrong count of
    // arguments does nothing.
    int32_t RegisterDispatchMethods() override;
    int32_t UnregisterDispatchMethods() override;

    // "rate", "size", "depth", "fullscreen" and "usecputime". A "rate" or
    // "size" that is negative or not a finite number is refused (2).
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;
    static void AddBuiltinPropertyNames(CPropertyNameSet& names);

    // Raises a pending end of transition, runs the sync timer, then moves
    // the bars (unless the clock it follows stands, it is idle or hidden).
    // Always true.
    bool Update(float realMs, float gameMs) override;

    // Transitions. The transition time carries over, so a show or hide goes
    // on from the present size; an interrupted one makes its end pending.
    void BeginShow();
    void BeginHide();
    void ShowFullNow();
    void HideNow();

    // Size in 448-line units; when bars are visible the show restarts.
    void SetSize(float size);
    void SetDepth(float depth);
    void SetColor(uint8_t red, uint8_t green, uint8_t blue);
    // After `seconds` on the followed clock the bars turn black.
    void SetSyncTimer(float seconds);

    uint8_t GetState() const { return mState; }
    float GetCurrentSize() const { return mCurrentSize; }
    float GetTargetSize() const { return mTargetSize; }
    float GetRate() const { return mRate; }
    float GetDepth() const { return mDepth; }
    bool IsFullscreen() const { return mbFullscreen; }
    bool UsesCpuTime() const { return mbUseCpuTime; }
    uint8_t GetPendingEvent() const { return mPendingEvent; }
    // -1 when no timer runs.
    float GetSyncTimerDuration() const { return mSyncDuration; }
    // The bars' colour word (alpha in the top byte) and alpha now.
    uint32_t GetColorWord() const;
    uint8_t GetAlpha() const;
    CMeshNode* GetMeshNode() const { return mpMeshNode; }
    CAbsSubMesh* GetSubMesh() const { return mpSubMesh; }

private:
    void BuildGeometry();
    // Hangs the node under the main viewport's overlay, or in full-screen
    // mode under the full-screen panel's.
    void AttachToOverlay();
    void UpdateGeometry();
    void Send(uint8_t kind);
    // The end an interrupted transition reports: 0 when none ran.
    uint8_t InterruptedEnd() const;
    float ViewportHeight() const;

    float mDepth = kDefaultDepth;
    float mScreenWidth = 0.0f;
    float mScreenHeight = 0.0f;
    float mTransitionTime = 0.0f;
    float mRate = kDefaultRate;
    float mTargetSize = 0.0f;
    float mCurrentSize = 0.0f;
    bool mbFullscreen = false;
    bool mbUseCpuTime = false;
    uint8_t mState = kIdle;
    uint8_t mRed = 0;
    uint8_t mGreen = 0;
    uint8_t mBlue = 0;
    uint8_t mPendingEvent = 0;
    CModelNode* mpModelNode = nullptr;
    CMeshNode* mpMeshNode = nullptr;
    CAbsSubMesh* mpSubMesh = nullptr;
    float mSyncDuration = -1.0f;
    float mSyncElapsed = 0.0f;

    static CStaticNameSet msBuiltinNames;
};
