#pragma once
// Conditions name the game objects they watch and keep, per name, a
// non-owning pointer to the live object of the class they need (null while
// there is none). The database owns the objects: a condition binds at start
// and on lifecycle and player-change events, and forgets a pointer when the
// object goes or the condition stops.
//
// "_player" is player one's object and "_player" followed by N player N's;
// the database resolves both names.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "god/AbsGameObjectDB.h"
#include "god/GameObject.h"
#include "god/GameObjectClass.h"
#include "mission/MissionCondition.h"

namespace namebinding {

// Exactly "_player" or "_player2": the names whose entries follow player
// changes.
inline bool IsPlayerName(const std::string& name)
{
    return name == "_player" || name == "_player2";
}

// The name a player change of the index stands for: "_player" for index 0,
// "_player" and index+1 otherwise.
inline std::string PlayerNameOf(uint32_t index)
{
    return index == 0 ? std::string("_player") : "_player" + std::to_string(index + 1ull);
}

}  // namespace namebinding

// One named object, bound only when it is of class T.
template <class T>
struct CNameBound {
    std::string name;
    T* pBound = nullptr;

    // Keeps the object only when it is a T; answers the binding.
    T* BindTo(CGameObject* object)
    {
        pBound = dynamic_cast<T*>(object);
        return pBound;
    }
    // Looks the name up in the database (none binds nothing).
    T* Bind(CAbsGameObjectDB* database)
    {
        return BindTo(database && !name.empty() ? database->FindObjectByName(name) : nullptr);
    }
    void Unbind() { pBound = nullptr; }
};

// Named entries in insertion order; a name already listed (compared
// exactly) is not added again.
template <class Entry>
class CNameBoundList {
public:
    // True when the name was appended.
    bool Add(const std::string& name)
    {
        if (Find(name)) return false;
        Entry entry;
        entry.name = name;
        mEntries.push_back(std::move(entry));
        return true;
    }
    Entry* Find(const std::string& name)
    {
        const auto it = std::find_if(mEntries.begin(), mEntries.end(), [&](const Entry& e) { return e.name == name; });
        return it == mEntries.end() ? nullptr : &*it;
    }
    // The first entry without a binding whose name equals the name.
    Entry* FindUnbound(const std::string& name)
    {
        for (Entry& entry : mEntries)
            if (!entry.pBound && entry.name == name) return &entry;
        return nullptr;
    }
    // The first entry bound to the object.
    Entry* FindBound(const CGameObject* object)
    {
        for (Entry& entry : mEntries)
            if (entry.pBound && static_cast<const CGameObject*>(entry.pBound) == object) return &entry;
        return nullptr;
    }
    // Forgets the object in every entry bound to it (two names may stand
    // for one object, "_player" and its own); true when one was.
    bool Forget(const CGameObject* object)
    {
        bool found = false;
        for (Entry& entry : mEntries) {
            if (entry.pBound && static_cast<const CGameObject*>(entry.pBound) == object) {
                entry.Unbind();
                found = true;
            }
        }
        return found;
    }
    void UnbindAll()
    {
        for (Entry& entry : mEntries) entry.Unbind();
    }
    std::vector<Entry>& Entries() { return mEntries; }
    const std::vector<Entry>& Entries() const { return mEntries; }
    size_t Size() const { return mEntries.size(); }

private:
    std::vector<Entry> mEntries;
};

// A condition's last allowed firing: once a firing that is not pending (the
// condition's last) has passed, later events are ignored while the
// condition is still not pending. Survives stop and start.
class CSpentLatch {
public:
    bool Blocks(const CMissionCondition& condition) const { return mSpent && !condition.IsPending(); }
    // Called when a test passed, before the trigger.
    void Pass(const CMissionCondition& condition)
    {
        if (!condition.IsPending()) mSpent = true;
    }
    bool IsSet() const { return mSpent; }

private:
    bool mSpent = false;
};

// The base of the conditions that follow named objects: it listens to the
// installed database's lifecycle events of one class (derived classes
// included) and, when asked, to its player changes, and hands them to the
// kind. It stops listening at the kind's Stop and at its own destruction,
// and never touches a database that is no longer the installed one.
class CNameBoundCondition : public CMissionCondition, public CGOBLifecycleSink, public CPlayerChangeSink {
public:
    ~CNameBoundCondition() override { StopListening(); }

    bool HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource*) override
    {
        HandleGOBLifecycleEvent(event);
        return true;
    }
    bool HandleEvent(CPlayerChangeEvent& event, CPlayerChangeSource*) override
    {
        HandlePlayerChangeEvent(event);
        return true;
    }

protected:
    virtual void HandleGOBLifecycleEvent(CGOBLifecycleEvent& event) = 0;
    virtual void HandlePlayerChangeEvent(CPlayerChangeEvent& event) = 0;

    // The installed database, remembered for the removals.
    CAbsGameObjectDB* Database()
    {
        if (!mpDatabase) mpDatabase = CAbsGameObjectDB::GetGOD();
        return mpDatabase;
    }
    void ListenToLifecycle(uint32_t classID)
    {
        CAbsGameObjectDB* database = Database();
        if (database && !mLifecycle) mLifecycle = database->AddLifecycleSink(classID, this) == 0;
    }
    // Every class's lifecycle events: a name that is not yet bound to an
    // object of a known class.
    void ListenToAllLifecycle()
    {
        CAbsGameObjectDB* database = Database();
        if (database && !mLifecycle) mLifecycle = database->AddLifecycleSinkForAll(this) == 0;
    }
    void ListenToPlayers()
    {
        CAbsGameObjectDB* database = Database();
        if (database && !mPlayers) mPlayers = database->CPlayerChangeSource::AddSink(this) == 0;
    }
    void StopListening()
    {
        if (mpDatabase && mpDatabase == CAbsGameObjectDB::GetGOD()) {
            if (mLifecycle) mpDatabase->RemoveLifecycleSink(this);
            if (mPlayers) mpDatabase->CPlayerChangeSource::RemoveSink(this);
        }
        mLifecycle = false;
        mPlayers = false;
        mpDatabase = nullptr;
    }

private:
    CAbsGameObjectDB* mpDatabase = nullptr;
    bool mLifecycle = false;
    bool mPlayers = false;
};
