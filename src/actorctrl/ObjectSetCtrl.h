#pragma once
// The design the little-lerper and surface controllers share: a set of the
// database's objects of one class (with its derived classes), filled and
// emptied by that class's lifecycle events, stepped once a frame; those
// that answer that they have finished are destroyed through the database
// by Net ID after the pass, and their destruction takes them out of the
// set. The objects stay the database's.
#include <cstdint>
#include <set>
#include <vector>

#include "god/AbsGameObjectDB.h"
#include "god/Controller.h"

template <class T>
class CObjectSetCtrl : public CController, public CGOBLifecycleSink {
public:
    uint32_t GetCaps() override { return kCapsFrameUpdate; }
    const std::set<T*>& GetObjects() const { return mObjects; }

protected:
    // An added object joins, a destroyed one leaves. True.
    bool JoinOrLeave(CGOBLifecycleEvent& event)
    {
        auto* object = dynamic_cast<T*>(event.pObject);
        if (!object) return true;
        if (event.ucKind == CGOBLifecycleEvent::kAdded) mObjects.insert(object);
        else if (event.ucKind == CGOBLifecycleEvent::kDestroyed) mObjects.erase(object);
        return true;
    }
    // step(object) answers false for an object that has finished.
    template <class Step>
    void StepAll(Step step)
    {
        if (mObjects.empty()) return;
        mFinished.clear();
        for (T* object : mObjects)
            if (!step(object)) mFinished.push_back(object->GetNetID());
        if (CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD())
            for (uint32_t netID : mFinished) database->DestroyObjectByNetID(netID);
        mFinished.clear();
    }

    std::set<T*> mObjects;

private:
    // Kept between frames so a frame allocates nothing.
    std::vector<uint32_t> mFinished;
};
