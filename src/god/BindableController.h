#pragma once
// The base of the controllers that the controller manager attaches to
// actors: one controlled actor and any number of further actors bound under
// role names (trimmed and lower-cased). It is an input controller, so it
// also receives input events. It owns none of the actors; the controller
// manager clears them through Cleanup on every deactivation.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "input/InputController.h"

class CActor;

class CBindableController : public CInputController {
public:
    static constexpr uint32_t kClassID = 16014;

    using Bindings = std::unordered_map<std::string, CActor*>;

    CBindableController() = default;
    ~CBindableController() override = default;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override;

    // Only clears the controlled actor and the bindings; the destructor
    // still detaches the object from its parent and children.
    void Cleanup() override;

    // Derived controllers check or prepare the actor; a non-zero answer
    // makes the activation fail. 0 here.
    virtual int32_t SetActor(CActor* actor);
    virtual CActor* GetActor();
    // Sets the role's binding (replacing an earlier one); derived
    // controllers may refuse roles they do not know. 0 here.
    virtual int32_t Bind(const std::string& roleName, CActor* actor);
    // Removes the role's binding when there is one; 0.
    virtual int32_t Unbind(const std::string& roleName);
    // Empties the list, then appends every bound actor in the map's order.
    virtual void GetBindings(std::vector<CActor*>& actors);

    // Adds "1st Actor" and "2nd Actor(s)" to the controller's entries.
    void GetDebugInfo(CPropertyMap& info) override;

    const Bindings& GetBindingMap() const { return mBindings; }

    // Makes, while nothing is bound, the room for `roles` bindings: the
    // map's buckets and a kept node for each, so that binding and unbinding
    // that many roles later takes nothing from the heap. The nodes of
    // bindings dropped (Unbind, Cleanup) are kept for the next ones while
    // there is room for them.
    void PrepareBindings(size_t roles);
    size_t GetSpareBindingCount() const { return mSpareBindings.size(); }

private:
    void KeepNode(Bindings::iterator binding);

    CActor* mpActor = nullptr;
    Bindings mBindings;
    std::vector<Bindings::node_type> mSpareBindings;
};
