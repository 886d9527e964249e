// The AI task's avoid boxes: the list the boxes join and leave, and the
// detour query the steering asks of it.
#include <algorithm>

#include "ai/AITask.h"
#include "ai/AvoidBox.h"
#include "collision/ShapeFrame.h"
#include "craft/Craft.h"
#include "geometry/math/AbsBox.h"

namespace {
// How near a face the entry point must lie to have come through it.
constexpr float kFaceTolerance = 0.01f;
// Farther than any detour may be chosen.
constexpr float kNoDetour = 100000.0f;

// Faces: 1 min x, 2 max x, 3 min y, 4 max y, 5 min z, 6 max z.
int HitFace(const CVector3& hit, const CVector3& lo, const CVector3& hi)
{
    const float h[3] = {hit.x, hit.y, hit.z};
    const float l[3] = {lo.x, lo.y, lo.z};
    const float u[3] = {hi.x, hi.y, hi.z};
    for (int axis = 0; axis < 3; ++axis) {
        if (NearlyEqual(h[axis], l[axis], kFaceTolerance)) return 2 * axis + 1;
        if (NearlyEqual(h[axis], u[axis], kFaceTolerance)) return 2 * axis + 2;
    }
    return 0;
}

float& Coordinate(CVector3& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }
float Coordinate(const CVector3& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }
}  // namespace

int32_t CAITask::AddAvoidBox(CAvoidBox* box)
{
    if (box && std::find(mAvoidBoxes.begin(), mAvoidBoxes.end(), box) == mAvoidBoxes.end())
        mAvoidBoxes.push_back(box);
    return 0;
}

int32_t CAITask::RemoveAvoidBox(CAvoidBox* box)
{
    mAvoidBoxes.erase(std::remove(mAvoidBoxes.begin(), mAvoidBoxes.end(), box), mAvoidBoxes.end());
    return 0;
}

bool CAITask::FindAvoidBoxDetour(CCraft* craft, const CVector3& goal, std::vector<CVector3>& hits,
                                 std::vector<CVector3>& detours)
{
    if (!craft) return false;
    const uint8_t flags = craft->GetAvoiderFlags();
    if (flags == 0) return false;
    const bool waterAvoider = (flags & CCraft::kAvoidWater) != 0;
    const bool airAvoider = (flags & CCraft::kAvoidAir) != 0;
    const CVector3& velocity = craft->GetVelocity();
    const float speed = velocity.Length();
    CVector3 position;
    craft->CActor::GetPosition(position);
    CVector3 heading = velocity;
    if (!(goal.x == position.x && goal.y == position.y && goal.z == position.z)) {
        CVector3 toGoal = goal - position;
        const float length = toGoal.Length();
        heading = toGoal * (speed / length);
    }
    const CVector3 end = position + heading * craft->GetAvoidLookAheadTime();
    const float clearance = 2.0f * craft->GetBoundingRadius();
    bool found = false;
    for (CAvoidBox* box : mAvoidBoxes) {
        if ((waterAvoider && !box->IsWaterAvoid()) || (airAvoider && !box->IsAirAvoid())) continue;
        CVector3 hit;
        CVector3 detour;
        if (!TestAvoidBox(box, position, end, hit, waterAvoider, detour, clearance)) continue;
        hits.push_back(hit);
        detours.push_back(detour);
        found = true;
    }
    return found;
}

bool CAITask::TestAvoidBox(CAvoidBox* box, const CVector3& start, const CVector3& end, CVector3& hit,
                           bool surfaceBound, CVector3& detour, float clearance)
{
    if (!box) return false;
    const CShapeFrame frame(box->GetNode());
    const CVector3 s = frame.ToLocal(start);
    const CVector3 e = frame.ToLocal(end);
    const CVector3& lo = box->GetMin();
    const CVector3& hi = box->GetMax();
    const CAbsBox extent(lo, hi);
    const auto toWorld = [&frame](const CVector3& l) {
        return frame.GetPosition() + frame.GetAxis(0) * l.x + frame.GetAxis(1) * l.y + frame.GetAxis(2) * l.z;
    };
    CVector3 d(0.0f, 0.0f, 0.0f);
    if (AABoxContainsPoint(extent, s)) {
        if (!AABoxContainsPoint(extent, e)) return false;
        // Out by the nearer side of each axis, the flags not consulted.
        for (int axis = 0; axis < 3; ++axis) {
            const float p = Coordinate(s, axis);
            const float low = Coordinate(lo, axis);
            const float high = Coordinate(hi, axis);
            Coordinate(d, axis) = p - low < high - p ? low - clearance : high + clearance;
        }
        if (surfaceBound) d.z = s.z;
        hit = start;
        detour = toWorld(d);
        return true;
    }
    CVector3 h;
    if (!AABoxIntersectsSegment(extent, s, e, h)) return false;
    const int face = HitFace(h, lo, hi);
    if (face == 0) return false;
    const int hitAxis = (face - 1) / 2;
    // Per axis: the face the path travels towards, the face on the other
    // side, and whether passing by either is forbidden.
    const bool towardsMax[3] = {e.x - s.x >= 0.0f, e.y - s.y >= 0.0f, e.z - s.z >= 0.0f};
    float best = kNoDetour;
    int choice = 0;
    const auto consider = [&](int candidate, float distance) {
        if (distance < best) {
            best = distance;
            choice = candidate;
        }
    };
    if (hitAxis != 0) {
        if (!box->AvoidsLeft() && (!towardsMax[0] || box->AvoidsRight())) consider(1, h.x - lo.x);
        else if (!box->AvoidsRight()) consider(2, hi.x - h.x);
    }
    if (hitAxis != 1) {
        if (!box->AvoidsFront() && (!towardsMax[1] || box->AvoidsBack())) consider(3, h.y - lo.y);
        else if (!box->AvoidsBack() && (towardsMax[1] || box->AvoidsFront())) consider(4, hi.y - h.y);
    }
    if (!surfaceBound && hitAxis != 2) {
        if (!box->AvoidsBottom() && (!towardsMax[2] || box->AvoidsTop())) consider(5, h.z - lo.z);
        else if (!box->AvoidsTop() && (towardsMax[2] || box->AvoidsBottom())) consider(6, hi.z - h.z);
    }
    if (choice == 0) return false;
    d = h;
    const int axis = (choice - 1) / 2;
    Coordinate(d, axis) = (choice % 2 == 1) ? Coordinate(lo, axis) - clearance : Coordinate(hi, axis) + clearance;
    hit = toWorld(h);
    detour = toWorld(d);
    return true;
}
