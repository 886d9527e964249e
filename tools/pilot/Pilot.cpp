#include "pilot/Pilot.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace pilot {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kBoltSpeed = 2000.0;  // the fighter's laser
// The view as a player learns it: 70 degrees across the 640 pixels, so
// some 457 pixels from the eye to the screen; near the middle a degree
// takes some 8 pixels.
constexpr double kScreenWidth = 640.0;
constexpr double kScreenHeight = 448.0;
constexpr double kFocalPixels = 457.0;
constexpr double kPixelsPerDegree = kFocalPixels * kPi / 180.0;
// An enemy fighter's size as a player learns it (the radius its marker is
// scaled by): one drawn r pixels in radius is kFocalPixels * this / r away.
constexpr double kEnemyRadius = 17.7;
// The fighter's turn rates (degrees a second) as a player learns them,
// at full throttle and braking: the stick's deflection asks for a share.
constexpr double kPitchRate = 90.0;
constexpr double kYawRate = 70.0;
constexpr double kBrakePitchRate = 130.0;
constexpr double kBrakeYawRate = 120.0;
// The laser is fired while the ring lies on the craft as drawn where it
// will be (its lead point within the ring, grown by this share of the
// craft's drawn radius: its body, not its wing tips) and it is this near.
constexpr double kOnTarget = 0.5;
constexpr double kFireRange = 200.0;
constexpr uint64_t kShotFrames = 10;  // six a second at most
constexpr double kLockConeDegrees = 10.0;
constexpr double kLockRange = 800.0;
// The lightning bolt's reach (the sample bolt's "range"), a little inside it.
constexpr double kBoltRange = 280.0;
constexpr double kBoltConeDegrees = 15.0;
// A charge of 1.8 s or more fires a power's perfect variant: 2.08 s is sure of it.
constexpr uint64_t kPerfectChargeFrames = 130;
// A person's fixed habits: the brake in a turn toward a target off the
// screen this near, or while one on it comes nearer faster than this
// (units a second); the ground kept below.
constexpr double kBrakeWithin = 300.0;
constexpr double kBrakeClosing = 40.0;
constexpr double kFloor = 260.0;
constexpr double kCatchUpSeconds = 0.25;
constexpr double kTurnFollowSeconds = 0.1;
constexpr double kTooClose = 80.0;
constexpr double kTooCloseSeconds = 1.6;
constexpr double kTooCloseDegrees = 45.0;
// Frames after an end before the quit: the death sequence's select, the
// success menu's down and cross (its quit taken some 8 s after the kill).
constexpr uint64_t kQuitAfterLoss = 350;
constexpr uint64_t kDownAfterWin = 500;
constexpr uint64_t kCrossAfterWin = 690;
// A second without the HUD in play, the craft still flying: a failure.
constexpr uint64_t kFailureFrames = 60;

double Degrees(double radians) { return radians * 180.0 / kPi; }

// Pixels off the screen's middle as degrees off the view's axis.
double PixelsToDegrees(double pixels) { return Degrees(std::atan(pixels / kFocalPixels)); }

// The distance a drawn enemy's size says.
double JudgedDistance(const SScreenCraft& craft)
{
    return craft.radius > 0.0 ? kFocalPixels * kEnemyRadius / craft.radius : 1e9;
}

// Degrees a second the player's craft turned from one frame to the other,
// about its up axis (right positive) and its right axis (up positive).
void OwnTurn(const SFrameState& from, const SFrameState& to, double seconds, double& yawRate, double& pitchRate)
{
    const auto a = from.crafts.find("pilot");
    const auto b = to.crafts.find("pilot");
    yawRate = 0.0;
    pitchRate = 0.0;
    if (a == from.crafts.end() || b == to.crafts.end()) return;
    const double* fwd = a->second.fwd;
    const double* up = a->second.up;
    const double right[3] = {fwd[1] * up[2] - fwd[2] * up[1], fwd[2] * up[0] - fwd[0] * up[2],
                             fwd[0] * up[1] - fwd[1] * up[0]};
    double change[3];
    for (int i = 0; i < 3; ++i) change[i] = b->second.fwd[i] - fwd[i];
    yawRate = Degrees(change[0] * right[0] + change[1] * right[1] + change[2] * right[2]) / seconds;
    pitchRate = Degrees(change[0] * up[0] + change[1] * up[1] + change[2] * up[2]) / seconds;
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
        if (state.crafts.count(name)) return name;
    return nullptr;
}

void CPilot::End(uint64_t frame, const char* outcome)
{
    mOutcome = outcome;
    mEndFrame = frame;
    for (const char* button : {"btn_r1", "btn_x", "btn_square", "btn_o", "btn_l2"})
        mPending.push_back({frame + 1, std::string("release ") + button});
    mPending.push_back({frame + 1, "stick left 128 128"});
    // The success menu and the retry menu both take their quit with down
    // and cross.
    if (mOutcome == "success" || mOutcome == "failure") {
        Press(frame + kDownAfterWin, "btn_down", 6);
        Press(frame + kCrossAfterWin, "btn_x", 4);
    } else {
        Press(frame + kQuitAfterLoss, "btn_select", 6);
    }
}

std::vector<SPadLine> CPilot::Step(uint64_t frame, const SFrameState& state)
{
    const uint64_t next = frame + 1;
    const auto pilotCraft = state.crafts.find("pilot");
    if (!mOutcome.empty() || mDone) {
        // the quit's lines are pending
    } else if (pilotCraft != state.crafts.end()) {
        const SCraftState& self = pilotCraft->second;
        if (!mPlaying && mHaveLastPos &&
            (self.pos[0] != mLastPilotPos[0] || self.pos[1] != mLastPilotPos[1] || self.pos[2] != mLastPilotPos[2])) {
            mPlaying = true;
            mPlayStart = frame;
            mNextCorrection = next;
        }
        std::copy(self.pos, self.pos + 3, mLastPilotPos);
        mHaveLastPos = true;
        if (state.crafts.count("enemy1") || state.crafts.count("enemy2")) mSawEnemies = true;
        if (mPlaying) {
            // The craft's turn as the player has learned it follows the
            // stick: most of the way to the rate asked for within a tenth
            // of a second.
            const double follow = std::min(1.0, kFrameSeconds / kTurnFollowSeconds);
            mTurnYawRate += (mCommandedYawRate - mTurnYawRate) * follow;
            mTurnPitchRate += (mCommandedPitchRate - mTurnPitchRate) * follow;
            mHistory.push_back({frame, state, mTurnYawRate, mTurnPitchRate});
            const uint64_t delay = uint64_t(std::lround(mOptions.reactionSeconds / kFrameSeconds));
            mDelayFrames = delay;
            while (mHistory.size() > delay + kDriftFrames + 1) mHistory.erase(mHistory.begin());
            const SFrameState& seen = mHistory[SeenIndex()].state;
            // The HUD gone while the craft flies on: the mission has ended
            // without a kill (the failure's sequence).
            mFramesWithoutReticle = state.hasReticle ? 0 : mFramesWithoutReticle + 1;
            if (self.hull <= 1.0) {
                End(frame, "death");
            } else if (mSawEnemies && !PickTarget(state)) {
                End(frame, "success");
            } else if (mFramesWithoutReticle >= kFailureFrames) {
                End(frame, "failure");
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

bool CPilot::Anticipate(const char* name, SSight& sight)
{
    const size_t seenAt = SeenIndex();
    const SSeen& seen = mHistory[seenAt];
    const auto craft = seen.state.screen.find(name);
    if (!seen.state.hasReticle || craft == seen.state.screen.end()) return false;
    const SScreenCraft& drawn = craft->second;
    sight = SSight{};
    sight.ringRadius = seen.state.reticle[2];
    if (!drawn.onScreen) {
        // Off the screen: only the side its arrow points to, from the middle.
        sight.x = drawn.x - kScreenWidth / 2.0;
        sight.y = drawn.y - kScreenHeight / 2.0;
        sight.distance = mLastDistance;
        return true;
    }
    sight.onScreen = true;
    sight.x = drawn.x - seen.state.reticle[0];
    sight.y = drawn.y - seen.state.reticle[1];
    sight.distance = JudgedDistance(drawn);
    sight.drawnRadius = drawn.radius;
    mLastDistance = sight.distance;
    // How fast it moves across the view, as the eye follows it against
    // the ring over the last tenth of a second seen, with the turn the
    // stick asked for then put back: its own motion, not the craft's.
    if (seenAt >= kDriftFrames) {
        const SSeen& before = mHistory[seenAt - kDriftFrames];
        const auto then = before.state.screen.find(name);
        if (before.state.hasReticle && then != before.state.screen.end() && then->second.onScreen) {
            const double seconds = kDriftFrames * kFrameSeconds;
            const double x = then->second.x - before.state.reticle[0];
            const double y = then->second.y - before.state.reticle[1];
            // The craft's own turn, as the hills and the sky sweep across
            // the view.
            double yawRate = 0.0;
            double pitchRate = 0.0;
            OwnTurn(before.state, seen.state, seconds, yawRate, pitchRate);
            sight.driftX = (sight.x - x) / seconds + yawRate * kPixelsPerDegree;
            sight.driftY = (sight.y - y) / seconds - pitchRate * kPixelsPerDegree;
            sight.closing = (JudgedDistance(then->second) - sight.distance) / seconds;
        }
    }
    // Where it is now: where it was seen, moved by its own motion and by
    // the stick's turn since; then led by its motion over a bolt's flight.
    const double flight = sight.distance / kBoltSpeed;
    double turnYaw = 0.0;
    double turnPitch = 0.0;
    for (size_t i = seenAt + 1; i < mHistory.size(); ++i) {
        turnYaw += mHistory[i].yawRate * kFrameSeconds;
        turnPitch += mHistory[i].pitchRate * kFrameSeconds;
    }
    const double since = double(mHistory.size() - 1 - seenAt) * kFrameSeconds;
    sight.x += sight.driftX * (since + flight) - turnYaw * kPixelsPerDegree;
    sight.y += sight.driftY * (since + flight) + turnPitch * kPixelsPerDegree;
    return true;
}

void CPilot::Fly(uint64_t frame, const SFrameState& seen)
{
    if (frame < mNextCorrection) return;
    std::uniform_real_distribution<double> interval(mOptions.minInterval, mOptions.maxInterval);
    const double seconds = interval(mRandom);
    mNextCorrection = frame + std::max<uint64_t>(1, uint64_t(std::lround(seconds / kFrameSeconds)));
    const auto self = seen.crafts.find("pilot");
    const char* name = PickTarget(seen);
    SSight sight;
    if (self == seen.crafts.end() || !name || !Anticipate(name, sight)) return;
    // The eye's error for this correction, kept until the next: where it
    // puts the lead point, for the stick and the trigger alike.
    std::normal_distribution<double> noise(0.0, mOptions.noiseDegrees);
    mAimErrorX = noise(mRandom) * kPixelsPerDegree;
    mAimErrorY = noise(mRandom) * kPixelsPerDegree;
    sight.x += mAimErrorX;
    sight.y += mAimErrorY;
    // The brake in a turn toward a target off the screen, and to keep
    // behind one coming nearer fast.
    const bool brake = mOptions.brake && sight.distance < kBrakeWithin &&
                       (!sight.onScreen || sight.closing > kBrakeClosing);
    if (brake != mBraking) {
        mPending.push_back({frame, std::string(brake ? "press" : "release") + " btn_x"});
        mBraking = brake;
    }
    const double pitchRate = brake ? kBrakePitchRate : kPitchRate;
    const double yawRate = brake ? kBrakeYawRate : kYawRate;
    const double yaw = PixelsToDegrees(sight.x);
    const double pitch = -PixelsToDegrees(sight.y);
    double wantYaw = 0.0;
    double wantPitch = 0.0;
    if (sight.onScreen) {
        // The point brought onto the ring within a quarter of a second,
        // then followed in its motion.
        wantYaw = yaw / kCatchUpSeconds + sight.driftX / kPixelsPerDegree;
        wantPitch = pitch / kCatchUpSeconds - sight.driftY / kPixelsPerDegree;
    } else {
        // Off the screen: the hardest turn toward the side its arrow shows.
        const double most = std::max({std::abs(sight.x), std::abs(sight.y), 1.0});
        wantYaw = yawRate * sight.x / most;
        wantPitch = -pitchRate * sight.y / most;
    }
    // Too close ahead, or closing too fast: the nose turned away from it,
    // over or under it and to the side where it is not, rather than into
    // it.
    if (sight.onScreen && sight.distance < kTooClose + sight.closing * kTooCloseSeconds &&
        std::hypot(yaw, pitch) < kTooCloseDegrees) {
        wantPitch = pitch > 0.0 ? -pitchRate : pitchRate;
        wantYaw = yaw > 0.0 ? -yawRate : yawRate;
    }
    // Low over the hills the nose goes to the sky first, whichever way up
    // the craft is: a pull when upright, a push when inverted.
    const SCraftState& own = self->second;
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
    if (mOptions.style == EStyle::kTurn && playFrame == 3) mPending.push_back({frame, "stick left 64 128"});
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
    const char* seenName = PickTarget(seen);
    SSight sight;
    if (!seen.crafts.count("pilot") || !seenName || !Anticipate(seenName, sight) || !sight.onScreen) return;
    // The lead point as the eye places it, against the ring.
    const double judged = std::hypot(sight.x + mAimErrorX, sight.y + mAimErrorY);
    if (frame >= mNextShot && sight.distance < kFireRange && judged < sight.ringRadius + kOnTarget * sight.drawnRadius) {
        Press(frame, "btn_r1", 3);
        mNextShot = frame + kShotFrames;
        ++mShots;
    }
    if (!all) return;
    const double off = std::hypot(sight.x, sight.y);
    if (frame >= mNextMissile && sight.distance < kLockRange && off < kLockConeDegrees * kPixelsPerDegree) {
        Press(frame, "btn_r2", 5);
        mNextMissile = frame + 70;
    }
    if (frame >= mNextPower && sight.distance < kBoltRange && off < kBoltConeDegrees * kPixelsPerDegree) {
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
        state = SFrameState{};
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
    // Reads the line's numbers after its name; false when fewer.
    const auto numbers = [&](std::initializer_list<double*> fields, const char* what) {
        for (double* field : fields)
            if (!(words >> *field)) {
                error = what;
                return false;
            }
        return true;
    };
    if (kind == "craft") {
        std::string name;
        SCraftState craft;
        words >> name;
        if (!numbers({&craft.pos[0], &craft.pos[1], &craft.pos[2], &craft.fwd[0], &craft.fwd[1], &craft.fwd[2],
                      &craft.up[0], &craft.up[1], &craft.up[2], &craft.vel[0], &craft.vel[1], &craft.vel[2],
                      &craft.hull, &craft.shield},
                     "a craft line with fewer than 14 numbers"))
            return false;
        state.crafts[name] = craft;
        return true;
    }
    if (kind == "reticle") {
        state.hasReticle = numbers({&state.reticle[0], &state.reticle[1], &state.reticle[2]},
                                   "a reticle line with fewer than 3 numbers");
        return state.hasReticle;
    }
    if (kind == "screen" || kind == "offscreen") {
        std::string name;
        SScreenCraft craft;
        craft.onScreen = kind == "screen";
        words >> name;
        if (craft.onScreen ? !numbers({&craft.x, &craft.y, &craft.radius}, "a screen line with fewer than 3 numbers")
                           : !numbers({&craft.x, &craft.y}, "an offscreen line with fewer than 2 numbers"))
            return false;
        state.screen[name] = craft;
        return true;
    }
    error = "unknown trace line \"" + line.substr(0, 40) + "\"";
    return false;
}

}  // namespace pilot
