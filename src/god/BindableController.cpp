#include "god/BindableController.h"

#include "core/Utilities.h"
#include "god/AbsGameObjectDB.h"
#include "god/Actor.h"
#include "platform/host/ShownText.h"

bool CBindableController::IsKindOf(uint32_t classID) const
{
    return classID == kClassID || CInputController::IsKindOf(classID);
}

void CBindableController::Cleanup()
{
    mpActor = nullptr;
    while (!mBindings.empty()) KeepNode(mBindings.begin());
}

void CBindableController::KeepNode(Bindings::iterator binding)
{
    if (mSpareBindings.size() < mSpareBindings.capacity())
        mSpareBindings.push_back(mBindings.extract(binding));
    else
        mBindings.erase(binding);
}

void CBindableController::PrepareBindings(size_t roles)
{
    if (mBindings.size() + mSpareBindings.size() >= roles) return;
    if (mSpareBindings.capacity() < roles) mSpareBindings.reserve(roles);
    // Placeholders inserted and taken out again leave their nodes behind.
    // A map that never held a binding makes them itself: it grows its
    // buckets as the same number of real bindings would have it grow. One
    // in use (or used before) keeps its buckets; a map of their own makes
    // them. No role name is empty, so none collides.
    Bindings made;
    Bindings& maker = mBindings.empty() && mBindings.bucket_count() <= 1 ? mBindings : made;
    std::string key;
    while (mBindings.size() + mSpareBindings.size() + (&maker == &made ? made.size() : 0) < roles) {
        key.push_back('\0');
        maker.emplace(key, nullptr);
    }
    while (!maker.empty()) mSpareBindings.push_back(maker.extract(maker.begin()));
}

int32_t CBindableController::SetActor(CActor* actor)
{
    mpActor = actor;
    return 0;
}

CActor* CBindableController::GetActor() { return mpActor; }

int32_t CBindableController::Bind(const std::string& roleName, CActor* actor)
{
    std::string key = NormalizedKey(roleName);
    const auto found = mBindings.find(key);
    if (found != mBindings.end()) {
        found->second = actor;
    } else if (!mSpareBindings.empty()) {
        Bindings::node_type node = std::move(mSpareBindings.back());
        mSpareBindings.pop_back();
        node.key() = std::move(key);
        node.mapped() = actor;
        mBindings.insert(std::move(node));
    } else {
        mBindings.emplace(std::move(key), actor);
    }
    return 0;
}

int32_t CBindableController::Unbind(const std::string& roleName)
{
    const auto found = mBindings.find(NormalizedKey(roleName));
    if (found != mBindings.end()) KeepNode(found);
    return 0;
}

void CBindableController::GetBindings(std::vector<CActor*>& actors)
{
    actors.clear();
    for (const auto& [role, actor] : mBindings) actors.push_back(actor);
}

void CBindableController::GetDebugInfo(CPropertyMap& info)
{
    CInputController::GetDebugInfo(info);
    info["1st Actor"] = CValue(mpActor ? mpActor->GetFullName() : std::string("None"));
    std::string bound;
    for (const auto& [role, actor] : mBindings) {
        if (!bound.empty()) bound += ", ";
        bound += "(" + role + ", \"" + host::ShownText(actor ? actor->GetFullName() : std::string()) + "\")";
    }
    info["2nd Actor(s)"] = CValue(bound.empty() ? std::string("None") : bound);
}
