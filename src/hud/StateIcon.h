#pragma once
// CStateIcon shows one model out of a list of named states (a status light,
// a weapon symbol, a mode indicator), can blink between the current state's
// model and a chosen blink state's, and can put off loading a state's model
// until the state is first needed. The icon holds one reference on every
// loaded state model, each a child of its own node, and gives it back when
// the entry is overwritten or removed. The current and blink states are
// kept as positions in the list, so growing or shrinking it never leaves
// them pointing at nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "hud/ScreenWidget.h"

class CWorldNode;

class CStateIcon : public CScreenWidget {
public:
    static constexpr uint32_t kClassID = 16061;
    // The longest list ResizeStates makes.
    static constexpr uint32_t kMaxStates = 4096;

    struct StateEntry {
        CWorldNode* pModel = nullptr;  // one reference held; null while not loaded
        std::string name;              // normalised
        std::string modelID;           // kept for entries whose model waits
    };

    CStateIcon();
    ~CStateIcon() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CScreenWidget::IsKindOf(classID); }

    // Gives back every state model, empties the list and sets
    // "CurrentState" back to "none".
    void Cleanup() override;
    // "ShowStates".
    int32_t RegisterDispatchMethods() override;
    int32_t UnregisterDispatchMethods() override;
    // A new "CurrentState" selects the first state of that name; no
    // attribute event is sent for the icon's properties.
    void OnPropertyChanged(const std::string& name, const CValue& value) override;

    // --- Properties: "blinktime" (seconds), "blinkstate", "deferredloading",
    // "depth"; the stored "CurrentState" and numbered "state" entries
    // ("model ID, state name") ---
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;

    bool NeedsUpdate() override { return true; }
    // Blinking on game time.
    void Update(float realMs, float gameMs) override;
    // The node to (x, y, depth); 0, or 2 for a point that is no finite
    // number.
    int32_t SetPosition(float x, float y) override;
    void SetDepth(float depth) override;
    // Reads the numbered "state" properties into the list.
    void ApplyProperties() override;

    // --- The icon's operations: 0 success, 1 failure ---
    int32_t SetState(uint32_t index);
    int32_t SetStateByName(const std::string& name);
    // The first entry of that name (normalised), or null.
    StateEntry* FindState(const std::string& name);
    // Removes entries from the end or appends empty ones; 1 for a count
    // above kMaxStates.
    int32_t ResizeStates(uint32_t count);
    // Overwrites the entry at index; 1 when out of range or the model
    // cannot be had.
    int32_t SetStateEntry(uint32_t index, const std::string& name, const std::string& modelID);
    // Logs the states' names; 0.
    int32_t ShowStates();

    // --- Inspection ---
    const std::vector<StateEntry>& GetStates() const { return mStates; }
    // Null when there is none.
    const StateEntry* GetCurrentState() const { return EntryAt(mCurrent); }
    const StateEntry* GetBlinkState() const { return EntryAt(mBlink); }
    float GetBlinkTime() const { return mfBlinkTime; }

    // Defined with the folder's registrations.
    static CStaticNameSet msBuiltinNames;

private:
    static constexpr size_t kNoState = static_cast<size_t>(-1);

    const StateEntry* EntryAt(size_t index) const { return index < mStates.size() ? &mStates[index] : nullptr; }
    CWorldNode* ModelAt(size_t index) const { return index < mStates.size() ? mStates[index].pModel : nullptr; }
    size_t FindIndex(const std::string& normalName) const;
    // The model of the ID with one reference taken, hung under the node
    // (hidden when asked); null for an empty ID or one that cannot be had.
    CWorldNode* LoadStateModel(const std::string& modelID, bool hidden);
    void ReleaseStates();

    std::vector<StateEntry> mStates;
    size_t mCurrent = kNoState;
    size_t mBlink = kNoState;
    std::string mstrBlinkState;
    float mfBlinkTime = 0.0f;
    float mfBlinkTimer = 0.0f;
    uint8_t mbBlinkPhase = 1;
    uint8_t mbDeferredLoading = 0;
};
