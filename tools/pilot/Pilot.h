#pragma once
// A closed-loop pilot for the sample mission: it plays flightgame in fixed
// steps, reads the crafts' state at every frame (ZOV_CRAFT_TRACE_FD) and
// answers each frame with the pad's lines for the next (ZOV_PAD_FEED_FD),
// flying as a person does: it aims by what the screen shows (the target
// drawn against the reticle's ring, or the side its edge arrow points to),
// a correction every 0.3 to 0.5 s made on what it saw a reaction time
// earlier, with seeded noise in its aim, the stick put toward where the
// target's motion on the screen says it will be when a bolt gets there, the
// laser fired only while that point lies in the ring. Every line it gives
// is kept, so the run can be played again from the script alone.
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace pilot {

// What the pilot does with its hands.
enum class EStyle {
    kIdle,     // nothing once play has begun
    kTurn,     // the stick held half left (away from the failure waypoint) from the start of play, nothing fired
    kNoStick,  // the weapons of `fire`, each at its fastest cadence, the stick never moved
    kLasers,   // the stick and the laser
    kAll,      // the stick, the laser, the missiles and the powers
};

// What a stick-less pilot fires: a set of these bits.
enum EFire : uint32_t {
    kFireLaser = 1,
    kFireMissile = 2,
    kFireBolt = 4,
    kFireReflex = 8,
    kFireShield = 16,
    kFireShockwave = 32,
    kFireAll = 63,
};

struct SOptions {
    EStyle style = EStyle::kLasers;
    uint32_t fire = kFireAll;  // the stick-less pilot's weapons and powers
    bool perfect = false;      // its powers charged to their perfect variant
    uint32_t seed = 1;
    double reactionSeconds = 0.2;
    double noiseDegrees = 2.5;
    double minInterval = 0.3;
    double maxInterval = 0.5;
    double maxPlaySeconds = 120.0;
    bool brake = true;
    // Seconds into play of the "guard me" order (L2 and down); < 0: never.
    double guardOrderSeconds = -1.0;
};

struct SCraftState {
    double pos[3]{};
    double fwd[3]{};
    double up[3]{};
    double vel[3]{};
    double hull = 0.0;
    double shield = 0.0;
};

// A craft as the screen shows it, in pixels of the 640 x 448 frame (y
// down): on the screen, its drawn centre and radius; off it, a point whose
// direction from the screen's middle is the one its edge arrow points along.
struct SScreenCraft {
    double x = 0.0;
    double y = 0.0;
    double radius = 0.0;
    bool onScreen = false;
};

struct SFrameState {
    std::map<std::string, SCraftState> crafts;
    // The reticle's ring as drawn (centre and radius); none while the HUD
    // shows none.
    bool hasReticle = false;
    double reticle[3]{};
    std::map<std::string, SScreenCraft> screen;
};

// The target's lead point as the pilot judges it from the screen: its
// offset from the ring's centre, its motion across the screen, and the
// distance its drawn size says.
struct SSight {
    bool onScreen = false;
    double x = 0.0;       // pixels right of the ring's centre
    double y = 0.0;       // pixels below it
    double driftX = 0.0;  // the target's own motion across the view, pixels a second
    double driftY = 0.0;
    double distance = 0.0;
    double closing = 0.0;  // units a second the drawn size says it comes nearer
    double ringRadius = 0.0;
    double drawnRadius = 0.0;
};

// One pad line: its frame and the rest of the line ("press btn_r1").
struct SPadLine {
    uint64_t frame = 0;
    std::string action;
};

// The pilot's mind, fed one frame's state at a time.
class CPilot {
public:
    explicit CPilot(const SOptions& options);

    // The lines for frame + 1, from the state seen at this frame.
    std::vector<SPadLine> Step(uint64_t frame, const SFrameState& state);
    // True once the pilot has given its last line (the quit).
    bool IsDone() const { return mDone; }
    // What happened, for the summary: "success", "failure", "death",
    // "timeout" or "".
    const std::string& GetOutcome() const { return mOutcome; }
    double GetPlaySeconds() const { return mEndFrame > mPlayStart ? (mEndFrame - mPlayStart) * kFrameSeconds : 0.0; }
    uint32_t GetShots() const { return mShots; }

    static constexpr double kFrameSeconds = 0.016;

private:
    void Press(uint64_t frame, const char* button, uint64_t held);
    void Fly(uint64_t frame, const SFrameState& now);
    // The target's lead point as the pilot judges it now: as seen a reaction
    // time ago, moved on by its motion across the screen and the stick's
    // turn since; false when it was not seen then.
    bool Anticipate(const char* name, SSight& sight);
    void UseWeapons(uint64_t frame, const SFrameState& seen, const SFrameState& now);
    void FireWithoutTheStick(uint64_t frame, uint64_t playFrame, const char* target);
    const char* PickTarget(const SFrameState& state) const;
    void End(uint64_t frame, const char* outcome);
    // The history's entry the pilot acts on: a reaction time old.
    size_t SeenIndex() const { return mHistory.size() > mDelayFrames ? mHistory.size() - 1 - mDelayFrames : 0; }
    static constexpr size_t kDriftFrames = 6;

    SOptions mOptions;
    std::mt19937 mRandom;
    std::vector<SPadLine> mPending;  // lines for frames to come, in order
    struct SSeen {
        uint64_t frame = 0;
        SFrameState state;
        // The craft's turn through that frame, as the pilot expects it from
        // the stick (degrees a second).
        double yawRate = 0.0;
        double pitchRate = 0.0;
    };
    std::vector<SSeen> mHistory;
    double mLastDistance = 1e9;  // the target's distance as last judged
    uint64_t mPlayStart = 0;
    size_t mDelayFrames = 0;
    bool mPlaying = false;
    double mLastPilotPos[3]{};
    bool mHaveLastPos = false;
    uint64_t mNextCorrection = 0;
    uint64_t mNextShot = 0;
    uint64_t mNextMissile = 0;
    uint64_t mNextPower = 0;
    size_t mNextPowerIndex = 0;  // the stick-less pilot's turn through its powers
    uint64_t mEndFrame = 0;
    bool mSawEnemies = false;
    uint64_t mFramesWithoutReticle = 0;
    bool mBraking = false;
    bool mGuardOrdered = false;
    std::string mLastTarget;
    int mStickX = 128;
    int mStickY = 128;
    double mCommandedYawRate = 0.0;    // degrees a second the stick asks for
    double mCommandedPitchRate = 0.0;
    double mTurnYawRate = 0.0;  // the craft's turn the stick has brought
    double mTurnPitchRate = 0.0;
    double mAimErrorX = 0.0;  // the eye's error in this correction, pixels
    double mAimErrorY = 0.0;
    bool mDone = false;
    std::string mOutcome;
    uint32_t mShots = 0;
};

// The pad lines that take a fresh start of the game to play (the intro
// skipped, the start page left, play started near frame 797).
std::vector<SPadLine> StartLines();

// Reads one "frame ... end" block of the trace from text lines; false at a
// line that is not of the trace's form.
bool ReadTraceLine(const std::string& line, uint64_t& frame, SFrameState& state, bool& blockEnded, std::string& error);

}  // namespace pilot
