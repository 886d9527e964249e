#pragma once
// A rate that a held key sets and its release lets die away, as the camera
// controllers' keys move a zoom, an elevation or a radius: a press sets the
// rate and holds it (damping 1), a release sets the damping, and each update
// moves the value by rate * dt, then multiplies the rate by the damping.
struct SDampedRate {
    float rate = 0.0f;
    float damping = 1.0f;

    // The damping a key's release gives.
    static constexpr float kReleaseDamping = 0.9f;

    void Press(float pressedRate)
    {
        rate = pressedRate;
        damping = 1.0f;
    }
    void Release(float releaseDamping = kReleaseDamping) { damping = releaseDamping; }
    // The value's change for this update (rate * dt); the rate is damped after.
    float Step(float dt)
    {
        const float change = rate * dt;
        rate *= damping;
        return change;
    }
};
