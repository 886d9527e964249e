#pragma once
// Test doubles for the AI spine, header-only so that the benchmark can use
// them too: a thinker that records its Enter, Think and Exit and writes the
// desired point the test sets; a condition whose answer the test sets and
// that counts its Bind, Unbind, Start and Stop; a mover whose Apply result
// and written axis the test sets; a behaviour with a fixed point; and a
// simple AI that only counts its updates. EnlistAITestObjects registers the
// thinker's class (call it before RegisterStaticClasses); MakeTestThinker
// makes one in the database under a parent.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ai/Behavior.h"
#include "ai/Brain.h"
#include "ai/BrainState.h"
#include "ai/Condition.h"
#include "ai/MetaBehavior.h"
#include "ai/Mover.h"
#include "ai/Thinker.h"
#include "core/ClassManager.h"
#include "core/Factory.h"
#include "craft/SimpleAI.h"
#include "god/AbsGameObjectDB.h"
#include "god/GameObjectClass.h"

// Appends "<what> <name of the object>" to the log when there is one; the
// name is only made then (the benchmarks run these thinkers without a log).
inline void LogAIEvent(std::vector<std::string>* log, const char* what, const CGameObject& object)
{
    if (log) log->push_back(std::string(what) + " " + object.GetName());
}

class CTestThinker : public CThinker {
public:
    static constexpr uint32_t kClassID = 99610;
    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CThinker::IsKindOf(classID); }
    ~CTestThinker() override
    {
        if (deletions) ++*deletions;
    }

    // Notes whether the removal left the object marked as registered.
    void OnRemovedFromDatabase() override
    {
        CThinker::OnRemovedFromDatabase();
        if (markAfterRemoval) *markAfterRemoval = IsInDatabase();
    }
    int32_t Enter(CBrainState* state) override
    {
        ++enters;
        LogAIEvent(log, "enter", *this);
        return CThinker::Enter(state);
    }
    int32_t Think(CBrainState* state) override
    {
        ++thinks;
        LogAIEvent(log, "think", *this);
        if (writesPoint) state->mDesiredPoint = point;
        if (onThink) onThink(state);
        return 0;
    }
    int32_t Exit(CBrainState* state) override
    {
        ++exits;
        LogAIEvent(log, "exit", *this);
        return CThinker::Exit(state);
    }

    uint32_t enters = 0;
    uint32_t thinks = 0;
    uint32_t exits = 0;
    bool writesPoint = false;
    CVector3 point;
    std::vector<std::string>* log = nullptr;
    // Work done at the end of the think (a destruction, a kill, a switch).
    std::function<void(CBrainState*)> onThink;
    bool* markAfterRemoval = nullptr;
    // Counts the thinker's deletion.
    int* deletions = nullptr;
};

class CScriptedCondition : public CSimpleCondition {
public:
    explicit CScriptedCondition(bool fires = false, CThinker* target = nullptr) : answer(fires) { LeadTo(target); }

    bool Test(CBrainState*) override
    {
        ++tests;
        return answer;
    }
    int32_t Bind(CBrainState* state) override
    {
        ++binds;
        // Resolves the target by name when it has one.
        if (!mTargetName.empty()) CSimpleCondition::Bind(state);
        return bindResult;
    }
    int32_t Unbind(CBrainState*) override
    {
        ++unbinds;
        return 0;
    }
    int32_t Start(CBrainState*) override
    {
        ++starts;
        return startResult;
    }
    int32_t Stop(CBrainState*) override
    {
        ++stops;
        return 0;
    }
    // The thinker the transition leads to, by name and at once.
    void LeadTo(CThinker* target)
    {
        mTargetName = target ? target->GetFullName() : std::string();
        mpTargetThinker = target;
    }

    bool answer = false;
    int32_t bindResult = 0;
    int32_t startResult = 0;
    uint32_t tests = 0;
    uint32_t binds = 0;
    uint32_t unbinds = 0;
    uint32_t starts = 0;
    uint32_t stops = 0;
};

class CScriptedMover : public CMover {
public:
    enum EAxis : uint8_t { kAxisNone, kAxisX, kAxisY, kAxisZ, kAxisT };

    CScriptedMover() = default;
    CScriptedMover(EAxis writtenAxis, float writtenValue) : axis(writtenAxis), value(writtenValue) {}

    int32_t Init(CBrainState*) override
    {
        ++inits;
        return 0;
    }
    int32_t Shutdown(CBrainState*) override
    {
        ++shutdowns;
        return 0;
    }
    int32_t Apply(CBrainState* state) override
    {
        ++applies;
        if (log) log->push_back("apply " + name);
        if (state && state->mpBrain) {
            CAIJoystickEvent& event = state->mpBrain->GetJoystickEvent();
            switch (axis) {
            case kAxisX: event.mX = value; break;
            case kAxisY: event.mY = value; break;
            case kAxisZ: event.mAxis6 = value; break;
            case kAxisT: event.mAxis3 = value; break;
            case kAxisNone: break;
            }
        }
        if (onApply) onApply(state);
        return result;
    }

    EAxis axis = kAxisNone;
    float value = 0.0f;
    int32_t result = 0;
    uint32_t inits = 0;
    uint32_t shutdowns = 0;
    uint32_t applies = 0;
    std::vector<std::string>* log = nullptr;
    std::string name;
    // Work done during the Apply (a destruction, a kill).
    std::function<void(CBrainState*)> onApply;
};

class CTestBehavior : public CBehavior {
public:
    explicit CTestBehavior(const CVector3& at = CVector3()) : point(at) {}
    bool GetSteeringPoint(CVector3& out, CActor*, CGameObject*) override
    {
        out = point;
        return true;
    }
    CVector3 point;
};

class CCountingSimpleAI : public CSimpleAI {
public:
    int32_t Update(float seconds) override
    {
        ++updates;
        lastSeconds = seconds;
        if (log) log->push_back("update " + name);
        if (onUpdate) onUpdate();
        return 0;
    }
    uint32_t updates = 0;
    float lastSeconds = 0.0f;
    std::vector<std::string>* log = nullptr;
    std::string name;
    // Work done during the update (another simple AI leaving).
    std::function<void()> onUpdate;
};

// A meta-behaviour that, when it answers true, moves the goal by a fixed
// offset.
class CTestMetaBehavior : public CMetaBehavior {
public:
    CTestMetaBehavior(bool adjusts, const CVector3& by) : answer(adjusts), offset(by) {}
    bool AdjustGoal(CVector3& goal, CActor*) override
    {
        ++calls;
        if (answer) goal = CVector3(goal.x + offset.x, goal.y + offset.y, goal.z + offset.z);
        return answer;
    }
    bool answer;
    CVector3 offset;
    uint32_t calls = 0;
};

inline void EnlistAITestObjects()
{
    static CStdGameObjectClass<CTestThinker, CTestThinker::kClassID, CThinker> thinkerClass("CTestThinker",
                                                                                           "CThinker");
    static CGameObjectClassLink thinkerLink(CThinker::kClassID, CTestThinker::kClassID, "CTestThinker");
    static CFactoryCategoryTag thinkerTag(thinkerClass, "GOBClass");
}

// A game object of the class, named and entered in the database under the
// parent (at the top without one); null when the database refuses it.
template <class T>
T* MakeAIObject(const std::string& name, CGameObject* parent)
{
    auto* object = dynamic_cast<T*>(GetClassManager()->CreateObject(T::kClassID, nullptr));
    if (!object) return nullptr;
    object->SetName(name);
    if (CAbsGameObjectDB::GetGOD()->AddObject(object, parent) != 0) {
        GetClassManager()->DestroyObject(object);
        return nullptr;
    }
    return object;
}
