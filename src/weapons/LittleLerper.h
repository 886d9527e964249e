#pragma once
// Animates one built-in property of another game object along a list of
// keys (a time in seconds and a number each): while it plays, the target's
// property is set every frame to the value interpolated between the two
// keys around the present time, optionally looping with the last key's time
// as its period. Set up through "target", "property", "loop", and "time"
// followed by "value" to add a key; driven by "Play", "Stop", "Reset",
// "Clear" and "Keys". The target is watched through a class-wide lifecycle
// registration, so its destruction silences the lerper until a new target
// is given. The lerper controller advances every lerper with game time.
#include <cstdint>
#include <string>
#include <vector>

#include "god/AbsGameObjectDB.h"
#include "god/GameObject.h"

class CLittleLerper : public CGameObject, public CGOBLifecycleSink {
public:
    static constexpr uint32_t kClassID = 16184;
    enum : uint32_t { kPlaying = 0x1, kLoop = 0x80000000u };

    struct SKey {
        float time;
        float value;
    };

    CLittleLerper();
    ~CLittleLerper() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CGameObject::IsKindOf(classID); }

    int32_t RegisterDispatchMethods() override;
    int32_t UnregisterDispatchMethods() override;

    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    // Writes always answer 0; a target name that finds nothing leaves none.
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;
    static void AddBuiltinPropertyNames(CPropertyNameSet& names);

    // The target's destruction clears it. True.
    bool HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source) override;

    // One frame of game time. Always true: a lerper never finishes by
    // itself; past its last key it goes on setting the last value.
    bool Update(float gameMs);

    void Play() { mFlags |= kPlaying; }
    void Stop() { mFlags &= ~kPlaying; }
    void Reset();
    void Clear();
    void LogKeys() const;
    // Names the target (none when nothing has the name) and watches it.
    void SetTarget(const std::string& name);

    bool IsPlaying() const { return (mFlags & kPlaying) != 0; }
    bool IsLooping() const { return (mFlags & kLoop) != 0; }
    CGameObject* GetTarget() const { return mpTarget; }
    const std::vector<SKey>& GetKeys() const { return mKeys; }
    float GetTime() const { return mTime; }
    uint32_t GetKeyIndex() const { return mKeyIndex; }

private:
    // Leaves the lifecycle registration, but only at the database it was
    // made with and while that one is installed.
    void LeaveRegistration();

    uint32_t mFlags = 0;
    CGameObject* mpTarget = nullptr;
    std::vector<SKey> mKeys;
    uint32_t mKeyIndex = 0;
    float mTime = 0.0f;
    std::string mProperty;
    float mKeyTime = 0.0f;
    float mKeyValue = 0.0f;
    CGOBLifecycleEventRedirector<CAbsGameObjectDB> mRedirector;

    static CStaticNameSet msBuiltinNames;
};
