#pragma once
// The property comparisons. A side is a value of a named game object: a
// property of its property set read as a float, or one of the built-in
// values of an actor ("x", "y", "z", and "pitch", "roll", "yaw" in
// degrees; the keywords are matched exactly, so "X" is a property). Both
// kinds are event-driven:
// - COnPropertyCompare compares one side with a constant. It is polled once
//   after each start, then asks to be taken off the polled list and hears
//   only the object's attribute or actor changes;
// - COnPropertyCompare2 compares the sides of two objects, once in its
//   start and then on their changes.
// The objects the sinks were added to are remembered and let go of at stop,
// so a stopped condition touches no object it no longer hears.
#include <cstdint>
#include <string>

#include "god/Actor.h"
#include "mission/NameBinding.h"

namespace propertycompare {

// The comparison codes of the mission files; any other code never holds.
enum : int32_t { kGreater = 0, kGreaterEqual = 1, kLess = 2, kLessEqual = 3, kEqual = 4 };

// True when left stands in the code's relation to right.
bool Holds(int32_t code, float left, float right);
// True for the five codes above.
inline bool IsKnown(int32_t code) { return code >= kGreater && code <= kEqual; }

}  // namespace propertycompare

// One compared value of an object.
struct SPropertySide {
    enum : uint8_t { kX = 0, kY = 1, kZ = 2, kPitch = 3, kRoll = 4, kYaw = 5 };

    // The name as given, and as the property set keys its names (attribute
    // changes carry that form).
    std::string name;
    std::string normalName;
    uint8_t builtin = 0;
    uint8_t index = 0;

    // Stores the name and matches it against the keywords; a name that is
    // not one keeps the index as it was.
    void Set(const std::string& property);
    // The side's value of the object (the actor is the same object as an
    // actor, or null when it is none); false when it has none (an empty or
    // invalid property, or a built-in value of an object that is no actor).
    bool Evaluate(CGameObject* object, const CActor* actor, float& value) const;
    // The built-in value of the actor.
    float BuiltinOf(const CActor& actor) const;
};

class COnPropertyCompare : public CNameBoundCondition, public CAttributeChangeSink, public CActorChangeSink {
public:
    ~COnPropertyCompare() override;

    int32_t Poll() override;
    int32_t Start() override;
    int32_t Stop() override;
    bool IsPolled() const override { return mReevaluate != 0; }

    void SetProperty(const std::string& name) { mSide.Set(name); }
    void SetObjectName(const std::string& name) { mObjectName = name; }
    void SetOperator(int32_t code) { mOperator = code; }
    void SetValue(float value) { mValue = value; }

    const std::string& GetProperty() const { return mSide.name; }
    bool IsBuiltin() const { return mSide.builtin != 0; }
    uint8_t GetBuiltinIndex() const { return mSide.index; }
    const std::string& GetObjectName() const { return mObjectName; }
    int32_t GetOperator() const { return mOperator; }
    float GetValue() const { return mValue; }

    using CNameBoundCondition::HandleEvent;
    bool HandleEvent(CAttributeChangeEvent& event, CAttributeChangeSource*) override;
    bool HandleEvent(CActorChangeEvent& event, CActorChangeSource*) override;

protected:
    void HandleGOBLifecycleEvent(CGOBLifecycleEvent& event) override;
    void HandlePlayerChangeEvent(CPlayerChangeEvent&) override {}

private:
    // Adds the sinks the side needs to the object and remembers it.
    void Subscribe(CGameObject* object);
    void Unsubscribe();
    // Compares the object's side with the constant; fires when it holds.
    void Test(CGameObject* object);

    SPropertySide mSide;
    std::string mObjectName;
    int32_t mOperator = propertycompare::kEqual;
    float mValue = 0.0f;
    uint8_t mReevaluate = 1;
    uint8_t mHandling = 0;
    CNameBound<CGameObject> mSubscribed;
};

class COnPropertyCompare2 : public CNameBoundCondition, public CAttributeChangeSink, public CActorChangeSink {
public:
    COnPropertyCompare2();
    ~COnPropertyCompare2() override;

    int32_t Poll() override { return 0; }
    int32_t Start() override;
    int32_t Stop() override;
    bool IsPolled() const override { return false; }

    void SetProperties(const std::string& name1, const std::string& name2);
    void SetObjectNames(const std::string& name1, const std::string& name2);
    void SetOperator(int32_t code) { mOperator = code; }

    const SPropertySide& GetSide(int side) const { return mSides[side]; }
    const std::string& GetObjectName(int side) const { return mObjects[side].name; }
    int32_t GetOperator() const { return mOperator; }

    using CNameBoundCondition::HandleEvent;
    bool HandleEvent(CAttributeChangeEvent& event, CAttributeChangeSource*) override;
    bool HandleEvent(CActorChangeEvent& event, CActorChangeSource*) override;

protected:
    void HandleGOBLifecycleEvent(CGOBLifecycleEvent& event) override;
    void HandlePlayerChangeEvent(CPlayerChangeEvent&) override {}

private:
    void Subscribe(int side);
    void Unsubscribe(int side);
    void LeaveSecondClass();
    // Both sides compared; fires when both have values and the relation holds.
    void Test();

    SPropertySide mSides[2];
    CNameBound<CGameObject> mObjects[2];
    // The objects as actors (null for other objects), for the built-in sides.
    const CActor* mActors[2] = {};
    int32_t mOperator = propertycompare::kEqual;
    // The second object's class, when it differs from the first's, is heard
    // through the redirector.
    CGOBLifecycleEventRedirector<CAbsGameObjectDB> mRedirector;
};
