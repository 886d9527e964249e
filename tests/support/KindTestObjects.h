#pragma once
// An actor that answers the destructible's kind test (16104) without its
// code. It gets a world node when it is created, so scaling it shows.
// EnlistKindTestObjects registers its class (call it before
// RegisterStaticClasses); MakeKindTestObject creates an object of a class in
// the database. Crafts are always real crafts.
#include <cstdint>
#include <string>

#include "core/ClassManager.h"
#include "engine3d/WorldNode.h"
#include "god/AbsGameObjectDB.h"
#include "god/Actor.h"
#include "god/GameObjectClass.h"

template <uint32_t ID, uint32_t... Kinds>
class CKindTestActor : public CActor {
public:
    static constexpr uint32_t kClassID = ID;
    static uint32_t GetStaticClassID() { return ID; }
    uint32_t GetClassID() const override { return ID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == ID || ((classID == Kinds) || ...) || CActor::IsKindOf(classID);
    }
    void OnCreate() override
    {
        CActor::OnCreate();
        if (!GetNode()) SetNode(new CWorldNode());
    }
};

using CTestDestructible = CKindTestActor<99102, 16104>;

inline void EnlistKindTestObjects()
{
    static CStdGameObjectClass<CTestDestructible, CTestDestructible::kClassID, CActor> destructibleClass(
        "CTestDestructible", "CActor");
    static CGameObjectClassLink destructibleLink(CActor::kClassID, CTestDestructible::kClassID, "CTestDestructible");
    static CFactoryCategoryTag destructibleTag(destructibleClass, "GOBClass");
}

// The object of that class under that name, in the database; null on failure.
template <class T>
T* MakeKindTestObject(const std::string& name)
{
    CGOBCreateArgs args(name);
    return dynamic_cast<T*>(GetClassManager()->CreateObject(T::kClassID, &args));
}
