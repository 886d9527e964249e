#pragma once
// CWingmanCommands is the HUD's four-way order pad: a button model with a
// highlight that points right, up, left or down. Its button methods move
// the highlight and send a CWingmanCommandEvent with the pressed direction
// (the HUD page turns those into wingman orders and sets or clears the
// highlight itself). One direction may be the "cancel" direction: once the
// highlight has rested on it longer than the time-out (game time), it goes
// back to the direction it showed before, without an event.
#include <cstdint>
#include <string>

#include "core/EventSource.h"
#include "hud/ScreenWidget.h"

class CWorldNode;

struct CWingmanCommandEvent {
    uint8_t mbDirection = 4;
};
using CWingmanCommandSink = CEventSink<CWingmanCommandEvent>;
using CWingmanCommandSource = CEventSource<CWingmanCommandSink, CWingmanCommandEvent>;

class CWingmanCommands : public CScreenWidget, public CWingmanCommandSource {
public:
    static constexpr uint32_t kClassID = 16087;
    enum : uint8_t { kRight = 0, kUp = 1, kLeft = 2, kDown = 3, kNone = 4 };

    CWingmanCommands();
    ~CWingmanCommands() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CScreenWidget::IsKindOf(classID); }

    // The four button methods and "AcceptingInput".
    int32_t RegisterDispatchMethods() override;
    int32_t UnregisterDispatchMethods() override;

    // --- Properties: "canceltimeout" (seconds), "canceldirection",
    // "fadedirection" (direction words) ---
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;

    using CScreenWidget::SetScale;
    // Keeps the scale and turns the highlight again.
    void SetScale(const CVector3& scale, bool recursive) override;
    bool NeedsUpdate() override { return true; }
    // The cancel time-out, on game time while shown.
    void Update(float realMs, float gameMs) override;
    int32_t SetPosition(float x, float y) override;
    void SetDepth(float depth) override;
    // Loads "buttonmodel" and "highlightmodel"; the highlight starts hidden.
    void ApplyProperties() override;

    // The highlight to the direction (hidden for None); no event.
    void SetDirection(uint8_t direction);
    void ClearDirection() { SetDirection(kNone); }
    // A button of that direction: nothing while not accepting input or
    // hidden; else the highlight moves and the event goes out.
    void Press(uint8_t direction);
    void SetAcceptingInput(bool accepting) { mbAcceptingInput = accepting ? 1 : 0; }

    // "Right", "Up", "Left", "Down", "None".
    static const char* DirectionText(uint8_t direction);
    // Trimmed and lower-cased "right", "up", "left", "down"; None otherwise.
    static uint8_t DirectionCode(const std::string& text);

    // The presses' source (the game object has sources of its own).
    CWingmanCommandSource& GetCommandSource() { return *this; }

    // --- Inspection ---
    uint8_t GetDirection() const { return mbDirection; }
    uint8_t GetPreviousDirection() const { return mbPreviousDirection; }
    uint8_t GetCancelDirection() const { return mbCancelDirection; }
    float GetCancelTimer() const { return mfCancelTimer; }
    bool IsAcceptingInput() const { return mbAcceptingInput != 0; }
    CWorldNode* GetButtonNode() const { return mpButtonNode; }
    CWorldNode* GetHighlightNode() const { return mpHighlightNode; }

    // Defined with the folder's registrations.
    static CStaticNameSet msBuiltinNames;

private:
    void TurnHighlight(uint8_t direction);

    uint8_t mbDirection = kNone;
    uint8_t mbCancelDirection = kRight;
    uint8_t mbFadeDirection = kNone;
    uint8_t mbPreviousDirection = kNone;
    float mfCancelTimeout = 1.0f;
    float mfCancelTimer = 0.0f;
    float mfX = 0.0f;
    float mfY = 0.0f;
    CVector3 mScale{0.0f, 0.0f, 0.0f};
    CWorldNode* mpButtonNode = nullptr;
    CWorldNode* mpHighlightNode = nullptr;
    uint8_t mbAcceptingInput = 0;
};
