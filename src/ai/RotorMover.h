#pragma once
// Spins a child object of the craft (a rotor or propeller, named below the
// craft) about its own forward axis at a fixed rate. From Init to Shutdown
// it hears the database's lifecycle events of actors, so it drops its rotor
// before the object is gone; the destructor ends that subscription when it
// is still held.
#include <cstdint>
#include <string>

#include "ai/Mover.h"
#include "god/GameObjectClass.h"

class CAbsGameObjectDB;
class CActor;

class CRotorMover : public CMover, public CGOBLifecycleSink {
public:
    CRotorMover() = default;
    ~CRotorMover() override;
    CRotorMover(const CRotorMover&) = delete;
    CRotorMover& operator=(const CRotorMover&) = delete;

    // Finds craft name + "\" + rotor name; keeps it when it is an actor.
    int32_t Init(CBrainState* state) override;
    // Drops the rotor and the subscription.
    int32_t Shutdown(CBrainState* state) override;
    int32_t Apply(CBrainState* state) override;
    // A destroyed rotor is dropped. True.
    bool HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source) override;

    void SetRotorName(const std::string& name) { mRotorName = name; }
    // Radians per second.
    void SetRate(float rate) { mRate = rate; }
    const std::string& GetRotorName() const { return mRotorName; }
    float GetRate() const { return mRate; }
    CActor* GetRotor() const { return mpRotor; }

private:
    void Unsubscribe();

    CActor* mpRotor = nullptr;
    std::string mRotorName;
    float mRate = 0.7853982f;
    CAbsGameObjectDB* mpDatabase = nullptr;  // while subscribed
};
