#include "pilot/Pilot.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace pilot {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kBoltSpeed = 2000.0;  // the fighter's laser
// The fighter's turn rates (degrees a second) as a player learns them,
// at full throttle and braking: the stick's deflection asks for a share.
constexpr double kPitchRate = 90.0;
constexpr double kYawRate = 70.0;
constexpr double kBrakePitchRate = 130.0;
constexpr double kBrakeYawRate = 120.0;
// The laser is fired while the aim is this close to the lead point and
// the target this near.
constexpr double kFireConeDegrees = 3.0;
constexpr double kFireRange = 200.0;
constexpr uint64_t kShotFrames = 10;  // six a second at most
constexpr double kLockConeDegrees = 10.0;
constexpr double kLockRange = 800.0;
// The lightning bolt's reach (the sample bolt's "range"), a little inside it.
constexpr double kBoltRange = 280.0;
// A charge of 1.8 s or more fires a power's perfect variant: 2.08 s is sure of it.
constexpr uint64_t kPerfectChargeFrames = 130;
// A person's fixed habits: the brake in turns of more than this, the
// ground kept below.
constexpr double kBrakeAboveDegrees = 50.0;
constexpr double kFloor = 260.0;
constexpr double kCatchUpSeconds = 0.25;
constexpr double kTooClose = 80.0;
constexpr double kTooCloseSeconds = 1.6;
// Frames after an end before the quit: the death sequence's select, the
// success menu's down and cross (its quit taken some 8 s after the kill).
constexpr uint64_t kQuitAfterLoss = 350;
constexpr uint64_t kDownAfterWin = 500;
constexpr uint64_t kCrossAfterWin = 690;

double Dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void Cross(const double* a, const double* b, double* out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

double Degrees(double radians) { return radians * 180.0 / kPi; }

// The bolt leaves at its own speed along the nose, without the craft's
// velocity: it meets the target where the target will be. The offset from
// the craft to that point; the target's distance now.
double LeadOffset(const SCraftState& self, const SCraftState& target, double* offset)
{
    for (int i = 0; i < 3; ++i) offset[i] = target.pos[i] - self.pos[i];
    const double distance = std::sqrt(Dot(offset, offset));
    const double time = distance / kBoltSpeed;
    for (int i = 0; i < 3; ++i) offset[i] += target.vel[i] * time;
    return distance;
}

// The unit direction from the craft to where a bolt would meet the target.
void LeadDirection(const SCraftState& self, const SCraftState& target, double* out)
{
    double offset[3];
    LeadOffset(self, target, offset);
    const double length = std::sqrt(Dot(offset, offset));
    for (int i = 0; i < 3; ++i) out[i] = length > 0.0 ? offset[i] / length : 0.0;
}

// The target's lead point as seen from the craft.
SAim AimAt(const SCraftState& self, const SCraftState& target)
{
    double offset[3];
    const double distance = LeadOffset(self, target, offset);
    double right[3];
    Cross(self.fwd, self.up, right);
    const double x = Dot(offset, right);
    const double y = Dot(offset, self.fwd);
    const double z = Dot(offset, self.up);
    SAim aim;
    aim.yaw = Degrees(std::atan2(x, y));
    aim.pitch = Degrees(std::atan2(z, y));
    aim.off = Degrees(std::atan2(std::sqrt(x * x + z * z), y));
    aim.distance = distance;
    return aim;
}

int StickFor(double rate, double maxRate)
{
    const double share = std::clamp(rate / maxRate, -1.0, 1.0);
    return int(std::lround(128.0 + share * 127.0));
}

}  // namespace

CPilot::CPilot(const SOptions& options) : mOptions(options), mRandom(options.seed) {}

void CPilot::Press(uint64_t frame, const char* button, uint64_t held)
{
    mPending.push_back({frame, std::string("press ") + button});
    mPending.push_back({frame + held, std::string("release ") + button});
}

const char* CPilot::PickTarget(const SFrameState& state) const
{
    for (const char* name : {"enemy1", "enemy2"})
        if (state.count(name)) return name;
    return nullptr;
}

void CPilot::End(uint64_t frame, const char* outcome)
{
    mOutcome = outcome;
    mEndFrame = frame;
    for (const char* button : {"btn_r1", "btn_x", "btn_square", "btn_o", "btn_l2"})
        mPending.push_back({frame + 1, std::string("release ") + button});
    mPending.push_back({frame + 1, "stick left 128 128"});
    if (mOutcome == "success") {
        Press(frame + kDownAfterWin, "btn_down", 6);
        Press(frame + kCrossAfterWin, "btn_x", 4);
    } else {
        Press(frame + kQuitAfterLoss, "btn_select", 6);
    }
}

std::vector<SPadLine> CPilot::Step(uint64_t frame, const SFrameState& state)
{
    const uint64_t next = frame + 1;
    const auto pilotCraft = state.find("pilot");
    if (!mOutcome.empty() || mDone) {
        // the quit's lines are pending
    } else if (pilotCraft != state.end()) {
        const SCraftState& self = pilotCraft->second;
        if (!mPlaying && mHaveLastPos &&
            (self.pos[0] != mLastPilotPos[0] || self.pos[1] != mLastPilotPos[1] || self.pos[2] != mLastPilotPos[2])) {
            mPlaying = true;
            mPlayStart = frame;
            mNextCorrection = next;
        }
        std::copy(self.pos, self.pos + 3, mLastPilotPos);
        mHaveLastPos = true;
        if (state.count("enemy1") || state.count("enemy2")) mSawEnemies = true;
        if (mPlaying) {
            mHistory.emplace_back(frame, state);
            const uint64_t delay = uint64_t(std::lround(mOptions.reactionSeconds / kFrameSeconds));
            mDelayFrames = delay;
            while (mHistory.size() > delay + kDriftFrames + 1) mHistory.erase(mHistory.begin());
            const SFrameState& seen = mHistory[SeenIndex()].second;
            if (self.hull <= 1.0) {
                End(frame, "death");
            } else if (mSawEnemies && !PickTarget(state)) {
                End(frame, "success");
            } else if ((frame - mPlayStart) * kFrameSeconds >= mOptions.maxPlaySeconds) {
                End(frame, "timeout");
            } else {
                if (mOptions.style == EStyle::kLasers || mOptions.style == EStyle::kAll) Fly(next, seen);
                UseWeapons(next, seen, state);
            }
        }
    } else if (mPlaying) {
        End(frame, "death");
    }
    std::stable_sort(mPending.begin(), mPending.end(),
                     [](const SPadLine& a, const SPadLine& b) { return a.frame < b.frame; });
    std::vector<SPadLine> due;
    size_t taken = 0;
    while (taken < mPending.size() && mPending[taken].frame <= next) {
        due.push_back({next, mPending[taken].action});
        ++taken;
    }
    mPending.erase(mPending.begin(), mPending.begin() + long(taken));
    if (!mOutcome.empty() && mPending.empty()) mDone = true;
    return due;
}

SAim CPilot::Anticipate(const char* name, double& driftYaw, double& driftPitch) const
{
    const size_t seenAt = SeenIndex();
    const SFrameState& seen = mHistory[seenAt].second;
    const SCraftState& self = seen.at("pilot");
    SAim aim = AimAt(self, seen.at(name));
    // How fast the point moves across the view, as the eye follows it over
    // the last tenth of a second seen.
    driftYaw = 0.0;
    driftPitch = 0.0;
    if (seenAt >= kDriftFrames) {
        const SFrameState& before = mHistory[seenAt - kDriftFrames].second;
        if (before.count("pilot") && before.count(name)) {
            double now[3];
            double then[3];
            LeadDirection(self, seen.at(name), now);
            LeadDirection(before.at("pilot"), before.at(name), then);
            double right[3];
            Cross(self.fwd, self.up, right);
            double change[3];
            for (int i = 0; i < 3; ++i) change[i] = now[i] - then[i];
            const double seconds = kDriftFrames * kFrameSeconds;
            driftYaw = Degrees(Dot(change, right)) / seconds;
            driftPitch = Degrees(Dot(change, self.up)) / seconds;
        }
    }
    // Where the point is now: where it was seen, moved by its drift and by
    // the stick's turn since.
    aim.yaw += (driftYaw - mCommandedYawRate) * mOptions.reactionSeconds;
    aim.pitch += (driftPitch - mCommandedPitchRate) * mOptions.reactionSeconds;
    aim.off = std::hypot(aim.yaw, aim.pitch);
    if (aim.off > 180.0) aim.off = 180.0;
    return aim;
}

void CPilot::Fly(uint64_t frame, const SFrameState& seen)
{
    if (frame < mNextCorrection) return;
    std::uniform_real_distribution<double> interval(mOptions.minInterval, mOptions.maxInterval);
    const double seconds = interval(mRandom);
    mNextCorrection = frame + std::max<uint64_t>(1, uint64_t(std::lround(seconds / kFrameSeconds)));
    const auto self = seen.find("pilot");
    const char* name = PickTarget(seen);
    if (self == seen.end() || !name) return;
    double driftYaw = 0.0;
    double driftPitch = 0.0;
    SAim aim = Anticipate(name, driftYaw, driftPitch);
    std::normal_distribution<double> noise(0.0, mOptions.noiseDegrees);
    aim.yaw += noise(mRandom);
    aim.pitch += noise(mRandom);
    const bool brake = mOptions.brake && aim.off > kBrakeAboveDegrees && aim.distance < 300.0;
    if (brake != mBraking) {
        mPending.push_back({frame, std::string(brake ? "press" : "release") + " btn_x"});
        mBraking = brake;
    }
    const double pitchRate = brake ? kBrakePitchRate : kPitchRate;
    const double yawRate = brake ? kBrakeYawRate : kYawRate;
    // The nose is brought round within a quarter of a second, then made to
    // follow the point's drift.
    double wantYaw = aim.yaw / kCatchUpSeconds + driftYaw;
    double wantPitch = aim.pitch / kCatchUpSeconds + driftPitch;
    if (aim.off > 90.0) {
        // Behind: the hardest turn toward its side, nose up or down.
        wantYaw = aim.yaw >= 0 ? yawRate : -yawRate;
        wantPitch = aim.pitch >= 0 ? pitchRate : -pitchRate;
    }
    // Too close ahead, or closing too fast: the nose turned away from it,
    // over or under it and to the side where it is not, rather than into
    // it.
    const SCraftState& own = self->second;
    const SCraftState& other = seen.at(name);
    double closing = 0.0;
    for (int i = 0; i < 3; ++i)
        closing += (own.vel[i] - other.vel[i]) * (other.pos[i] - own.pos[i]) / std::max(aim.distance, 1.0);
    if (aim.distance < kTooClose + closing * kTooCloseSeconds && aim.off < 45.0) {
        wantPitch = aim.pitch > 0.0 ? -pitchRate : pitchRate;
        wantYaw = aim.yaw > 0.0 ? -yawRate : yawRate;
    }
    // Low over the hills the nose goes to the sky first, whichever way up
    // the craft is: a pull when upright, a push when inverted.
    if (own.pos[2] < kFloor && own.fwd[2] < 0.3) {
        wantPitch = own.up[2] >= 0.0 ? pitchRate : -pitchRate;
        wantYaw = 0.0;
    }
    const int x = StickFor(wantYaw, yawRate);
    const int y = StickFor(wantPitch, pitchRate);
    mCommandedYawRate = (x - 128) / 127.0 * yawRate;
    mCommandedPitchRate = (y - 128) / 127.0 * pitchRate;
    if (x != mStickX || y != mStickY)
        mPending.push_back({frame, "stick left " + std::to_string(x) + " " + std::to_string(y)});
    mStickX = x;
    mStickY = y;
}

void CPilot::UseWeapons(uint64_t frame, const SFrameState& seen, const SFrameState& now)
{
    const uint64_t playFrame = frame - mPlayStart;
    const bool all = mOptions.style == EStyle::kAll;
    if (mOptions.guardOrderSeconds >= 0.0 && !mGuardOrdered &&
        playFrame >= uint64_t(std::lround(mOptions.guardOrderSeconds / kFrameSeconds))) {
        mGuardOrdered = true;
        mPending.push_back({frame, "press btn_l2"});
        Press(frame + 6, "btn_down", 4);
        mPending.push_back({frame + 20, "release btn_l2"});
    }
    if (mOptions.style == EStyle::kTurn && playFrame == 3) mPending.push_back({frame, "stick left 192 128"});
    if (mOptions.style == EStyle::kIdle || mOptions.style == EStyle::kTurn) return;
    if (mOptions.style == EStyle::kNoStick) {
        FireWithoutTheStick(frame, playFrame, PickTarget(now));
        return;
    }
    if (all && playFrame == 3) {
        // The opening: the shield (down, square held 55 frames), the
        // lightning bolt and with it the missiles (up), the first enemy
        // targeted (L1), the wingman sent at it (L2 held, up), then circle
        // held for 2.5 s, which shows the radar's marks.
        Press(frame, "btn_down", 4);
        Press(frame + 5, "btn_square", 55);
        Press(frame + 65, "btn_up", 4);
        Press(frame + 70, "btn_l1", 4);
        mPending.push_back({frame + 75, "press btn_l2"});
        Press(frame + 82, "btn_up", 4);
        mPending.push_back({frame + 100, "release btn_l2"});
        Press(frame + 102, "btn_o", 158);
        mLastTarget = "enemy1";
        mNextMissile = frame + 110;
        mNextPower = frame + 270;
    }
    const char* name = PickTarget(now);
    if (all && name && mLastTarget != name && playFrame >= 10) {
        Press(frame, "btn_l1", 4);
        mLastTarget = name;
        mNextMissile = std::max(mNextMissile, frame + 40);
    }
    const auto self = seen.find("pilot");
    const char* seenName = PickTarget(seen);
    if (self == seen.end() || !seenName) return;
    double driftYaw = 0.0;
    double driftPitch = 0.0;
    const SAim aim = Anticipate(seenName, driftYaw, driftPitch);
    std::normal_distribution<double> noise(0.0, mOptions.noiseDegrees);
    const double judged = std::hypot(aim.yaw + noise(mRandom), aim.pitch + noise(mRandom));
    if (frame >= mNextShot && aim.distance < kFireRange && judged < kFireConeDegrees) {
        Press(frame, "btn_r1", 3);
        mNextShot = frame + kShotFrames;
        ++mShots;
    }
    if (!all) return;
    if (frame >= mNextMissile && aim.distance < kLockRange && aim.off < kLockConeDegrees) {
        Press(frame, "btn_r2", 5);
        mNextMissile = frame + 70;
    }
    if (frame >= mNextPower && aim.distance < kBoltRange && aim.off < 15.0) {
        // The lightning bolt, charged 1.1 s and fired on release.
        Press(frame, "btn_square", 70);
        mNextPower = frame + 70 + 600;
    }
}

// Without the stick, whatever the aim: the laser pressed as often as its
// fastest rate (doubled under the reflex) takes, the missiles' trigger
// likewise; each power charged again and again, so that one is fired as
// soon as the meditation allows, the powers taken in turn with the d-pad
// when there are several.
void CPilot::FireWithoutTheStick(uint64_t frame, uint64_t playFrame, const char* target)
{
    const uint32_t fire = mOptions.fire;
    if (playFrame == 3) {
        // The first enemy targeted (L1), as the bolt and the missiles want.
        Press(frame, "btn_l1", 4);
        mLastTarget = "enemy1";
        mNextShot = frame + 10;
        mNextMissile = frame + 10;
        mNextPower = frame + 10;
    }
    if (playFrame < 10) return;
    if (target && mLastTarget != target) {
        Press(frame, "btn_l1", 4);
        mLastTarget = target;
        mNextPower = std::max(mNextPower, frame + 6);
    }
    if ((fire & kFireLaser) && frame >= mNextShot) {
        Press(frame, "btn_r1", 2);
        mNextShot = frame + 4;
        ++mShots;
    }
    if ((fire & kFireMissile) && frame >= mNextMissile) {
        Press(frame, "btn_r2", 3);
        mNextMissile = frame + 6;
    }
    struct SPower {
        uint32_t bit;
        const char* select;
    };
    static constexpr SPower kPowers[] = {{kFireBolt, "btn_up"},
                                         {kFireReflex, "btn_right"},
                                         {kFireShield, "btn_down"},
                                         {kFireShockwave, "btn_left"}};
    if (frame < mNextPower) return;
    std::vector<const SPower*> chosen;
    for (const SPower& power : kPowers)
        if (fire & power.bit) chosen.push_back(&power);
    if (chosen.empty()) return;
    const SPower& power = *chosen[mNextPowerIndex++ % chosen.size()];
    // A standard charge is a tap; a perfect one is held past its 1.8 s.
    const uint64_t held = mOptions.perfect ? kPerfectChargeFrames : 4;
    Press(frame, power.select, 3);
    Press(frame + 4, "btn_square", held);
    mNextPower = frame + 4 + held + 2;
}

std::vector<SPadLine> StartLines()
{
    std::vector<SPadLine> lines;
    for (uint64_t frame = 480; frame <= 550; frame += 10) {
        lines.push_back({frame, "press btn_triangle"});
        lines.push_back({frame + 5, "release btn_triangle"});
    }
    lines.push_back({560, "press btn_start"});
    lines.push_back({566, "release btn_start"});
    lines.push_back({760, "press btn_x"});
    lines.push_back({766, "release btn_x"});
    return lines;
}

bool ReadTraceLine(const std::string& line, uint64_t& frame, SFrameState& state, bool& blockEnded, std::string& error)
{
    blockEnded = false;
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "frame") {
        state.clear();
        if (!(words >> frame)) {
            error = "a frame line without its number";
            return false;
        }
        return true;
    }
    if (kind == "end") {
        blockEnded = true;
        return true;
    }
    if (kind == "craft") {
        std::string name;
        SCraftState craft;
        words >> name;
        for (double* field : {&craft.pos[0], &craft.pos[1], &craft.pos[2], &craft.fwd[0], &craft.fwd[1], &craft.fwd[2],
                              &craft.up[0], &craft.up[1], &craft.up[2], &craft.vel[0], &craft.vel[1], &craft.vel[2],
                              &craft.hull, &craft.shield})
            if (!(words >> *field)) {
                error = "a craft line with fewer than 14 numbers";
                return false;
            }
        state[name] = craft;
        return true;
    }
    error = "unknown trace line \"" + line.substr(0, 40) + "\"";
    return false;
}

}  // namespace pilot
