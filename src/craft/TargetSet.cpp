#include "craft/TargetSet.h"

#include <vector>

#include "craft/Targeter.h"

void CTargetSet::AddMember(CGameObject* object)
{
    if (mMembers.count(object) != 0) return;
    if (mSpareMembers.empty()) {
        mMembers.insert(object);
        return;
    }
    MemberNode node = std::move(mSpareMembers.back());
    mSpareMembers.pop_back();
    node.value() = object;
    mMembers.insert(std::move(node));
}

void CTargetSet::RemoveMember(CGameObject* object)
{
    const auto found = mMembers.find(object);
    if (found == mMembers.end()) return;
    // Kept only while the spare list has room: it never grows here.
    if (mSpareMembers.size() < mSpareMembers.capacity())
        mSpareMembers.push_back(mMembers.extract(found));
    else
        mMembers.erase(found);
}

void CTargetSet::ReserveMembers(size_t count)
{
    if (mSpareMembers.capacity() < count) mSpareMembers.reserve(count);
    // A node is made by a member that is never one (no member is null).
    while (mSpareMembers.size() < count && mMembers.count(nullptr) == 0) {
        mMembers.insert(nullptr);
        mSpareMembers.push_back(mMembers.extract(nullptr));
    }
}


namespace {

// The first pair (key, partner) of the record, or its end.
template <class Map, class Key, class Partner>
typename Map::iterator FindPair(Map& record, Key key, Partner partner)
{
    auto [first, last] = record.equal_range(key);
    for (auto it = first; it != last; ++it)
        if (it->second == partner) return it;
    return record.end();
}

}  // namespace

CAbsTargetSetMgr::~CAbsTargetSetMgr()
{
    // Copied first: forgetting may come back to this manager.
    const std::vector<std::pair<CTargetSet*, CTargeter*>> pairs(mSetTargeters.begin(), mSetTargeters.end());
    for (const auto& [set, targeter] : pairs) targeter->ForgetTargetSet(set);
    mSetTargeters.clear();
    mTargeterSets.clear();
    CTargeter::ForgetTargetSetMgr(this);
}

bool CAbsTargetSetMgr::HasTargeterSet(CTargeter* targeter, CTargetSet* set) const
{
    auto [first, last] = mTargeterSets.equal_range(targeter);
    for (auto it = first; it != last; ++it)
        if (it->second == set) return true;
    return false;
}

void CAbsTargetSetMgr::AddTargeterSet(CTargeter* targeter, CTargetSet* set)
{
    if (!HasTargeterSet(targeter, set)) mTargeterSets.emplace(targeter, set);
}

void CAbsTargetSetMgr::AddSetTargeter(CTargetSet* set, CTargeter* targeter)
{
    if (FindPair(mSetTargeters, set, targeter) == mSetTargeters.end()) mSetTargeters.emplace(set, targeter);
}

void CAbsTargetSetMgr::RemoveSetTargeter(CTargetSet* set, CTargeter* targeter)
{
    auto it = FindPair(mSetTargeters, set, targeter);
    if (it != mSetTargeters.end()) mSetTargeters.erase(it);
}

void CAbsTargetSetMgr::UnlinkTargeter(CTargeter* targeter, CTargetSet* set, bool both)
{
    auto it = FindPair(mTargeterSets, targeter, set);
    if (it == mTargeterSets.end()) return;
    mTargeterSets.erase(it);
    if (both) RemoveSetTargeter(set, targeter);
}

void CAbsTargetSetMgr::RemoveTargeter(CTargeter* targeter)
{
    auto [first, last] = mTargeterSets.equal_range(targeter);
    for (auto it = first; it != last; ++it) RemoveSetTargeter(it->second, targeter);
    mTargeterSets.erase(targeter);
}

void CAbsTargetSetMgr::RemoveTargetSet(CTargetSet* set, bool notify)
{
    if (notify) {
        std::vector<CTargeter*> targeters;
        auto [first, last] = mSetTargeters.equal_range(set);
        for (auto it = first; it != last; ++it) targeters.push_back(it->second);
        for (CTargeter* targeter : targeters) {
            UnlinkTargeter(targeter, set, false);
            targeter->ForgetTargetSet(set);
        }
    }
    mSetTargeters.erase(set);
}
