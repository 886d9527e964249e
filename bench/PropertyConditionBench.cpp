// The property and time conditions in a mission of fifty crafts registered
// in the database, each moved and turned through its scene node and given
// one property write every frame:
// - property: 100 running conditions that never fire, half
//   "onpropertycompare" and half "onpropertycompare2", half of each on the
//   property "fuel" and half on "x" or "yaw". They run inside the crafts'
//   attribute and actor changes. The baseline adds plain sinks to the same
//   sources that read the same property (GetProperty, AsFloat) or the same
//   built-in value and make the same comparison.
// - time: 50 running "ontimer" (timer started, a long interval) and
//   "onmissionclock" (a late time) conditions polled by the mission
//   manager's frame (CMissionMgrTask::Execute). The baseline runs the same
//   empty manager frame, reads the same game clock as often and makes the
//   same arithmetic over plain arrays.
// One iteration is one frame; the counting operator new reports the
// allocations per frame (none is expected: nothing fires).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "CraftMission.h"
#include "geometry/math/Matrix3.h"
#include "mission/PropertyConditions.h"
#include "mission/TimeConditions.h"

namespace {

constexpr int kCrafts = CCraftMission::kCrafts;
constexpr int kPropertyConditions = 100;
constexpr int kTimeConditions = 50;
constexpr float kDegreesPerRadian = 57.29578f;

std::string CraftName(int i) { return CCraftMission::CraftName(i); }

// Every craft a little along its circle, turned about its up axis, and its
// "fuel" between 100 and 150 (never equal to another craft's).
// Every craft a little along its circle, turned about its up axis, and its
// "fuel" between 100 and 150 (never equal to another craft's).
void MoveCrafts(std::vector<CCraft*>& crafts, float phase)
{
    for (int i = 0; i < kCrafts; ++i) {
        CCraft* craft = crafts[i];
        const float angle = phase + static_cast<float>(i);
        const float radius = 100.0f + static_cast<float>(i);
        craft->SetPosition(CVector3(radius * std::cos(angle), radius * std::sin(angle), 0.0f));
        CMatrix3 rotation;
        CMatrix3::SetAxisAngle(rotation, CVector3(0.0f, 0.0f, 1.0f), angle);
        craft->SetRotation(rotation);
        craft->SetProperty("fuel", CValue(100.0f + static_cast<float>(i) + std::fmod(phase, 0.5f)));
    }
}

template <class Frame>
void RunFrames(benchmark::State& state, Frame&& frame)
{
    for (int i = 0; i < 10; ++i) frame();
    const uint64_t before = gAllocations.load();
    uint64_t frames = 0;
    for (auto _ : state) {
        frame();
        ++frames;
    }
    ReportAllocations(state, before, frames);
}

// Condition c < 50: "onpropertycompare" on craft c; c >= 50:
// "onpropertycompare2" on crafts c - 50 and (c - 49) mod 50. Even c: "fuel";
// odd c: "x" (c mod 4 == 1) or "yaw".
bool OnProperty(int c) { return c % 2 == 0; }
const char* BuiltinName(int c) { return c % 4 == 1 ? "x" : "yaw"; }

void BM_PropertyConditionsFrame(benchmark::State& state)
{
    CCraftMission mission(nullptr, MoveCrafts);
    for (int c = 0; c < kPropertyConditions; ++c) {
        const std::string property = OnProperty(c) ? "fuel" : BuiltinName(c);
        if (c < kCrafts) {
            auto* condition = new COnPropertyCompare;
            condition->SetObjectName(CraftName(c));
            condition->SetProperty(property);
            condition->SetOperator(propertycompare::kLess);
            condition->SetValue(-1000.0f);
            condition->SetName("compare" + std::to_string(c));
            condition->SetRepeats(0);
            mission.Manager().ActivateCondition(condition, 1);
        } else {
            auto* condition = new COnPropertyCompare2;
            condition->SetObjectNames(CraftName(c - kCrafts), CraftName((c - kCrafts + 1) % kCrafts));
            condition->SetProperties(property, property);
            condition->SetOperator(propertycompare::kEqual);
            condition->SetName("compare" + std::to_string(c));
            condition->SetRepeats(0);
            mission.Manager().ActivateCondition(condition, 1);
        }
    }
    RunFrames(state, [&] { mission.Frame(); });
    if (!mission.Manager().GetPolled().empty()) state.SkipWithError("a property condition is still polled");
}
BENCHMARK(BM_PropertyConditionsFrame)->Unit(benchmark::kMicrosecond);

// The same reading and comparing, from plain sinks on the same sources.
class CPlainPropertySink : public CAttributeChangeSink, public CActorChangeSink {
public:
    CCraft* first = nullptr;
    CCraft* second = nullptr;  // null: against the constant
    bool onProperty = true;
    bool yaw = false;
    int fired = 0;

    float Builtin(const CCraft& craft) const
    {
        return yaw ? craft.GetYaw() * kDegreesPerRadian : craft.GetPositionX();
    }
    void Compare(float left, float right, int32_t code)
    {
        if (propertycompare::Holds(code, left, right)) ++fired;
    }
    bool HandleEvent(CAttributeChangeEvent& event, CAttributeChangeSource*) override
    {
        if (!onProperty || event.name != "fuel") return true;
        if (!second) {
            Compare(event.pObject->GetProperty("fuel").AsFloat(), -1000.0f, propertycompare::kLess);
            return true;
        }
        const CValue& left = first->GetProperty("fuel");
        if (left.IsEmpty()) return true;
        const float leftValue = left.AsFloat();
        const CValue& right = second->GetProperty("fuel");
        if (right.IsEmpty()) return true;
        Compare(leftValue, right.AsFloat(), propertycompare::kEqual);
        return true;
    }
    bool HandleEvent(CActorChangeEvent& event, CActorChangeSource*) override
    {
        if (onProperty || event.ucKind == CActorChangeEvent::kVelocity) return true;
        if (!second)
            Compare(Builtin(*first), -1000.0f, propertycompare::kLess);
        else
            Compare(Builtin(*first), Builtin(*second), propertycompare::kEqual);
        return true;
    }
};

void BM_PropertyPlainBaseline(benchmark::State& state)
{
    CCraftMission mission(nullptr, MoveCrafts);
    std::vector<std::unique_ptr<CPlainPropertySink>> sinks;
    for (int c = 0; c < kPropertyConditions; ++c) {
        auto sink = std::make_unique<CPlainPropertySink>();
        sink->onProperty = OnProperty(c);
        sink->yaw = !OnProperty(c) && c % 4 != 1;
        sink->first = mission.Crafts()[c % kCrafts];
        if (c >= kCrafts) sink->second = mission.Crafts()[(c - kCrafts + 1) % kCrafts];
        for (CCraft* craft : {sink->first, sink->second}) {
            if (!craft) continue;
            if (sink->onProperty)
                craft->CAttributeChangeSource::AddSink(sink.get());
            else
                craft->CActorChangeSource::AddSink(sink.get());
        }
        sinks.push_back(std::move(sink));
    }
    RunFrames(state, [&] { mission.Frame(); });
    for (auto& sink : sinks) {
        benchmark::DoNotOptimize(sink->fired);
        for (CCraft* craft : {sink->first, sink->second}) {
            if (!craft) continue;
            craft->CAttributeChangeSource::RemoveSink(sink.get());
            craft->CActorChangeSource::RemoveSink(sink.get());
        }
    }
}
BENCHMARK(BM_PropertyPlainBaseline)->Unit(benchmark::kMicrosecond);

void BM_TimeConditionsFrame(benchmark::State& state)
{
    CCraftMission mission(nullptr, MoveCrafts);
    for (int c = 0; c < kTimeConditions; ++c) {
        CMissionCondition* condition = nullptr;
        if (c % 2 == 0) {
            auto* timer = new COnMissionTimer;
            timer->SetTimerName("timer" + std::to_string(c));
            timer->SetTime(1.0e6f);
            condition = timer;
        } else {
            auto* clock = new COnMissionClock;
            clock->SetTime(1.0e9f);
            condition = clock;
        }
        condition->SetName("time" + std::to_string(c));
        condition->SetRepeats(0);
        mission.Manager().ActivateCondition(condition, 1);
    }
    for (int c = 0; c < kTimeConditions; c += 2) mission.Manager().StartMissionTimer("timer" + std::to_string(c));
    if (mission.Manager().GetPolled().size() != static_cast<size_t>(kTimeConditions)) {
        state.SkipWithError("the time conditions are not polled");
        return;
    }
    RunFrames(state, [&] { mission.Frame(); });
}
BENCHMARK(BM_TimeConditionsFrame)->Unit(benchmark::kMicrosecond);

void BM_TimePlainBaseline(benchmark::State& state)
{
    CCraftMission mission(nullptr, MoveCrafts);
    struct STimer {
        float elapsed = 0.0f;
        float last = 0.0f;
        float interval = 1.0e6f;
    };
    std::vector<STimer> timers(kTimeConditions / 2);
    std::vector<float> clocks(kTimeConditions / 2, 1.0e9f);
    CGameClock& clock = mission.Clock();
    int fired = 0;
    RunFrames(state, [&] {
        mission.Frame();
        for (STimer& timer : timers) {
            const float now = clock.GetGameTime() * 0.001f;
            if (now < timer.last) {
                timer.last = now;
                continue;
            }
            timer.elapsed += now - timer.last;
            timer.last = now;
            if (!(timer.elapsed <= timer.interval)) ++fired;
        }
        for (float time : clocks)
            if (time <= clock.GetGameTime() * 0.001f) ++fired;
        benchmark::DoNotOptimize(fired);
    });
}
BENCHMARK(BM_TimePlainBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace
