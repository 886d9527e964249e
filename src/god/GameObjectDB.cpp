#include "god/GameObjectDB.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>
#include <iterator>
#include <type_traits>

#include "core/ClassManager.h"
#include "core/KeptList.h"
#include "core/Utilities.h"
#include "god/GameObject.h"
#include "god/GameObjectDBTables.h"

namespace {
constexpr size_t kObjectBuckets = 4000;
constexpr size_t kLifecycleSinkBuckets = 700;
// Table nodes kept from removed objects for the next ones added: enough for
// the effects and widgets that come and go in play.
constexpr size_t kSpareObjectNodes = 256;
// Room made with the database for the destroys under way (one per level of
// the tree being destroyed) and for the objects whose deletion waits for
// the operation's end, so that destroying an object with its parts in play
// grows no list.
constexpr size_t kDestroyDepth = 32;
constexpr size_t kPendingDeletes = 256;

const char kPlayerAlias[] = "_player";
constexpr size_t kPlayerAliasLength = sizeof(kPlayerAlias) - 1;

bool BeginsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

std::string PlayerAlias(size_t slot)
{
    return slot == 0 ? std::string(kPlayerAlias) : kPlayerAlias + std::to_string(slot + 1);
}

// Builds into `full`, which keeps its storage from one call to the next.
void JoinNameInto(const CGameObject* parent, const std::string& name, std::string& full)
{
    if (parent) {
        full.assign(parent->GetFullName());
        full += '\\';
        full += name;
    } else {
        full.assign(name);
    }
    NormalizeKey(full);
}

// Texts kept per thread for the outermost rename (and the outermost
// reparenting) that asks: a kept explosion renamed in play takes nothing
// from the heap. A call made while the kept ones are in use (a sink that
// renames while it hears of a rename, a child renamed with its parent)
// uses texts of its own.
using CKeptTexts = CKeptObject<std::array<std::string, 2>>;
thread_local CKeptTexts tRenameTexts;
thread_local CKeptTexts tSetParentTexts;

// Registers `key` in `table` with a node kept from a removed entry when one
// is there (its key string keeps its storage too), else with a new one.
template <class TTable, class TKey>
void InsertWithSpare(TTable& table, std::vector<typename TTable::node_type>& spares, const TKey& key,
                     CGameObject* object)
{
    if (spares.empty()) {
        table[key] = object;
        return;
    }
    // A name goes into a kept key whose storage holds it when there is one:
    // the one with the least room to spare (the latest of those), so that a
    // short name leaves the long keys to the long names that come after it.
    auto spare = spares.end() - 1;
    if constexpr (std::is_same_v<TKey, std::string>) {
        auto best = spares.end();
        for (auto it = spares.begin(); it != spares.end(); ++it) {
            const size_t room = it->key().capacity();
            if (room >= key.size() && (best == spares.end() || room <= best->key().capacity())) best = it;
        }
        if (best != spares.end()) spare = best;
    }
    typename TTable::node_type node = std::move(*spare);
    spares.erase(spare);
    node.key() = key;
    node.mapped() = object;
    auto result = table.insert(std::move(node));
    if (!result.inserted) {
        result.position->second = object;
        spares.push_back(std::move(result.node));
    }
}

// Takes the entry out of `table`, keeping its node while the spares have
// room (their room is made with the database).
template <class TTable>
void EraseToSpare(TTable& table, typename TTable::iterator entry, std::vector<typename TTable::node_type>& spares)
{
    if (spares.size() < spares.capacity())
        spares.push_back(table.extract(entry));
    else
        table.erase(entry);
}

// Holds the database's "sending" state for the length of one send.
struct SSendScope {
    uint32_t& depth;
    explicit SSendScope(uint32_t& d) : depth(d) { ++depth; }
    ~SSendScope() { --depth; }
};
}  // namespace

// --- Operations and deferred deletion ---

CGameObjectDB::CDeferDeletion::CDeferDeletion(CGameObjectDB& database) : mDatabase(database)
{
    mDatabase.BeginOperation();
}

CGameObjectDB::CDeferDeletion::~CDeferDeletion() { mDatabase.EndOperation(); }

void CGameObjectDB::BeginOperation() { ++mOperationDepth; }

void CGameObjectDB::EndOperation()
{
    if (--mOperationDepth != 0) return;
    if (mSendDepth == 0) ApplyPendingSinkRemovals();
    // A destructor may run database operations of its own; each batch is
    // taken out before it is worked through. The two lists trade places
    // and keep their storage; a destructor's own operation that ends while
    // the kept batch is being worked through takes a batch of its own.
    std::vector<std::pair<CGameObject*, CGameObjectClass*>> own;
    const bool keptBatch = !mbDeleteBatchInUse;
    auto& batch = keptBatch ? mDeleteBatch : own;
    mbDeleteBatchInUse = true;
    while (!mPendingDeletes.empty()) {
        batch.swap(mPendingDeletes);
        for (auto& [object, gameObjectClass] : batch) {
            DropSinksOfObject(object);
            if (gameObjectClass) gameObjectClass->DestroyObject(object);
            else delete object;
        }
        batch.clear();
    }
    if (keptBatch) {
        // At rest the pending list holds the larger storage: a list that
        // grew once is not left to the batch while the next operation's
        // deletes grow the other.
        if (mDeleteBatch.capacity() > mPendingDeletes.capacity()) mDeleteBatch.swap(mPendingDeletes);
        mbDeleteBatchInUse = false;
    }
}

bool CGameObjectDB::IsDeletionPending(const CGameObject* object) const
{
    return std::any_of(mPendingDeletes.begin(), mPendingDeletes.end(),
                       [object](const auto& entry) { return entry.first == object; });
}

bool CGameObjectDB::IsRegistered(const CGameObject* object) const
{
    if (!object) return false;
    const auto found = mNames.find(object->GetFullName());
    return found != mNames.end() && found->second == object;
}

// --- Construction ---

CGameObjectDB::CGameObjectDB()
    : mpLifecycleSinks(std::make_unique<SSinkTable<CGOBLifecycleSink>>()),
      mpRenameSinks(std::make_unique<SSinkTable<CGOBRenameSink>>())
{
    mPlayers.reserve(4);
    mNames.max_load_factor(kHashMaxLoadFactor);
    mNames.rehash(kObjectBuckets);
    mNetIDs.max_load_factor(kHashMaxLoadFactor);
    mNetIDs.rehash(kObjectBuckets);
    mSpareNames.reserve(kSpareObjectNodes);
    mSpareNetIDs.reserve(kSpareObjectNodes);
    mDestroying.reserve(kDestroyDepth);
    mPendingDeletes.reserve(kPendingDeletes);
    mDeleteBatch.reserve(kPendingDeletes);
    mpLifecycleSinks->entries.max_load_factor(kHashMaxLoadFactor);
    mpLifecycleSinks->entries.rehash(kLifecycleSinkBuckets);
    mClassNames.max_load_factor(kHashMaxLoadFactor);
    mpRenameSinks->entries.max_load_factor(kHashMaxLoadFactor);

    if (CClassManager* manager = GetClassManager()) {
        std::vector<CFactory*> factories;
        manager->GetFactoriesInCategory("GOBClass", factories);
        for (CFactory* factory : factories) RegisterClass(dynamic_cast<CGameObjectClass*>(factory));
    }

    // The root of the class tree: abstract, and not found by name.
    SClassEntry* root = FindClass(CGameObject::kClassID);
    if (root) {
        UnlinkFromBase(root);
        std::erase_if(mClassNames, [root](const auto& entry) { return entry.second == root; });
    } else {
        auto entry = std::make_unique<SClassEntry>();
        root = entry.get();
        mClasses[CGameObject::kClassID] = std::move(entry);
    }
    root->classID = CGameObject::kClassID;
    root->baseClassID = 0;
    root->name = "CGameObject";
    root->pClass = nullptr;
}

CGameObjectDB::~CGameObjectDB()
{
    mbShuttingDown = true;
    BeginOperation();
    for (size_t slot = 0; slot < mPlayers.size(); ++slot) {
        if (CGameObject* player = mPlayers[slot]) DestroyObject(player, player->GetClass());
    }
    mPlayers.clear();
    std::vector<CGameObjectClass*> classes;
    for (const auto& entry : mClasses) {
        if (entry.second->pClass) classes.push_back(entry.second->pClass);
    }
    for (CGameObjectClass* gameObjectClass : classes) UnregisterClass(gameObjectClass);
    EndOperation();
}

uint32_t CGameObjectDB::GetClassID() const { return kClassID; }

bool CGameObjectDB::IsKindOf(uint32_t classID) const
{
    return classID == kClassID || CAbsGameObjectDB::IsKindOf(classID);
}

// --- Sends ---

void CGameObjectDB::SendLifecycle(CGameObject* object, CGameObjectClass* gameObjectClass, uint8_t kind)
{
    if (!gameObjectClass) return;
    CGOBLifecycleEvent event;
    event.pObject = object;
    event.ucKind = kind;
    {
        SSendScope sending(mSendDepth);
        gameObjectClass->GetLifecycleSource().SendEvent(event);
    }
    if (mSendDepth == 0) ApplyPendingSinkRemovals();
}

void CGameObjectDB::SendRename(CGameObject* object, const std::string& oldName, const std::string& newName)
{
    CGameObjectClass* gameObjectClass = object->GetClass();
    if (!gameObjectClass) return;
    // Nobody to hear it: the names are not copied into an event.
    CGOBRenameSource& source = gameObjectClass->GetRenameSource();
    if (!source.HasSinks() && !source.HasFilter()) return;
    CGOBRenameEvent event;
    event.pObject = object;
    event.oldName = oldName;
    event.newName = newName;
    {
        SSendScope sending(mSendDepth);
        source.SendEvent(event);
    }
    if (mSendDepth == 0) ApplyPendingSinkRemovals();
}

void CGameObjectDB::SendPlayerChange(CGameObject* object, uint32_t index)
{
    CPlayerChangeEvent event;
    event.pObject = object;
    event.ulIndex = index;
    SendEvent(event);
}

void CGameObjectDB::ApplyPendingSinkRemovals()
{
    // Each list is taken out while its removals run (a removal may ask for
    // more), its place taken by the kept empty one.
    const auto drain = [](auto& sinks, auto remove) {
        auto list = std::move(sinks.draining);
        list.clear();
        list.swap(sinks.pendingRemovals);
        for (auto* sink : list) remove(sink);
        list.clear();
        sinks.draining = std::move(list);
    };
    while (!mpLifecycleSinks->pendingRemovals.empty() || !mpRenameSinks->pendingRemovals.empty()) {
        drain(*mpLifecycleSinks, [this](CGOBLifecycleSink* sink) { RemoveLifecycleSink(sink); });
        drain(*mpRenameSinks, [this](CGOBRenameSink* sink) { RemoveRenameSink(sink); });
    }
}

// Only the outermost bracket calls the hooks: an AddObject that adds the
// children too is one operation to the owner.
class CGameObjectDB::CHookBracket {
public:
    explicit CHookBracket(CGameObjectDB& database) : mDatabase(database), mpAfter(database.pfnAfter)
    {
        if (mDatabase.mHookDepth++ == 0 && database.pfnBefore) database.pfnBefore();
    }
    ~CHookBracket()
    {
        if (--mDatabase.mHookDepth == 0 && mpAfter) mpAfter();
    }
    CHookBracket(const CHookBracket&) = delete;
    CHookBracket& operator=(const CHookBracket&) = delete;

private:
    CGameObjectDB& mDatabase;
    PFNDatabaseHook mpAfter;
};

// --- Registration ---

int32_t CGameObjectDB::AddObject(CGameObject* object, CGameObject* parent)
{
    CHookBracket hooks(*this);
    if (!object) return 1;
    if (BeginsWith(object->GetFullName(), kPlayerAlias)) return 1;
    // Registering an object twice, or under a parent that is not registered,
    // would leave names in the table that no destroy ever removes.
    if (IsRegistered(object) || IsDeletionPending(object)) return 1;
    if (parent && !IsRegistered(parent)) return 1;

    CGameObjectClass* gameObjectClass = object->GetClass();
    if (!gameObjectClass) {
        CClassManager* manager = GetClassManager();
        gameObjectClass = dynamic_cast<CGameObjectClass*>(manager ? manager->FindFactory(object->GetClassID()) : nullptr);
        if (!gameObjectClass) return 1;
        object->SetClass(gameObjectClass);
    }
    if (object->GetClassID() != gameObjectClass->GetClassID()) return 1;
    if ((object->GetNetID() >> 24) == 0) {
        object->SetNetID(StampNetIDMachine(object->GetNetID(), mMachineID));
    }
    if (object->GetFullName().empty()) return 1;
    // The full name is built into a kept string, which keeps its storage
    // from one add to the next. An add made by a listener while the name is
    // still to be read (the parent's attribute change) builds its own.
    std::string ownName;
    const bool keptName = !mbJoinedNameInUse;
    std::string& fullName = keptName ? mJoinedName : ownName;
    JoinNameInto(parent, object->GetFullName(), fullName);
    if (fullName.empty() || mNames.count(fullName)) return 1;

    CDeferDeletion operation(*this);
    mbJoinedNameInUse = true;
    object->SetName(fullName);
    if (parent) parent->AddChild(object);
    object->AddRef();
    InsertWithSpare(mNames, mSpareNames, fullName, object);
    InsertWithSpare(mNetIDs, mSpareNetIDs, object->GetNetID(), object);
    if (keptName) mbJoinedNameInUse = false;

    SendLifecycle(object, gameObjectClass, CGOBLifecycleEvent::kAdded);
    if (!IsRegistered(object)) return 0;  // a listener destroyed it at once

    if (const CGameObject::ChildSet* children = object->GetChildren()) {
        const std::vector<CGameObject*> copy(children->begin(), children->end());
        for (CGameObject* child : copy) {
            if (child->GetParent() != object) continue;
            const int32_t result = AddObject(child, object);
            if (result != 0) return result;
            if (!IsRegistered(object)) return 0;
        }
    }
    object->OnAddedToDatabase();
    return 0;
}

void CGameObjectDB::ReserveNameEntries(size_t entries, size_t length)
{
    const auto full = [](const auto& table) {
        return static_cast<float>(table.size() + 1) > table.max_load_factor() * static_cast<float>(table.bucket_count());
    };
    // The full names are built, and looked up, in the kept strings first.
    if (entries != 0 && !mbJoinedNameInUse) mJoinedName.reserve(length);
    if (entries != 0) mLookupKey.reserve(length);
    // So are a rename's, in the texts the outermost one keeps.
    if (entries != 0)
        for (CKeptTexts* kept : {&tRenameTexts, &tSetParentTexts})
            if (std::array<std::string, 2>* texts = kept->IfFree())
                for (std::string& text : *texts) text.reserve(length);
    for (size_t i = 0; i < entries; ++i) {
        if (mSpareNames.size() == mSpareNames.capacity() || mSpareNetIDs.size() == mSpareNetIDs.capacity()) return;
        // Made as entries of the tables and taken out at once, under a name
        // and a Net ID no object is registered with (an object's name is
        // never empty, its Net ID never 0); never where making them would
        // grow a table now.
        if (full(mNames) || full(mNetIDs)) return;
        const auto [name, nameAdded] = mNames.try_emplace(std::string(), nullptr);
        if (!nameAdded) return;
        const auto [netID, netIDAdded] = mNetIDs.try_emplace(0u, nullptr);
        if (!netIDAdded) {
            mNames.erase(name);
            return;
        }
        auto nameNode = mNames.extract(name);
        nameNode.key().reserve(length);
        // At the front: of keys with the same room, the last kept go first.
        mSpareNames.insert(mSpareNames.begin(), std::move(nameNode));
        mSpareNetIDs.insert(mSpareNetIDs.begin(), mNetIDs.extract(netID));
    }
}

// --- Lookups ---

void CGameObjectDB::GetObjectNames(std::vector<std::string>& names)
{
    names.clear();
    for (const auto& entry : mNames) names.push_back(entry.first);
    for (size_t slot = 0; slot < mPlayers.size(); ++slot) {
        if (mPlayers[slot]) names.push_back(PlayerAlias(slot));
    }
    std::sort(names.begin(), names.end());
}

void CGameObjectDB::GetObjectsOfClass(uint32_t classID, std::vector<std::string>& names, bool includeDerived)
{
    names.clear();
    for (const auto& [name, object] : mNames) {
        if (includeDerived ? object->IsKindOf(classID) : object->GetClassID() == classID) names.push_back(name);
    }
    if (includeDerived) {
        for (size_t slot = 0; slot < mPlayers.size(); ++slot) {
            const CGameObject* player = mPlayers[slot];
            if (player && (player->IsKindOf(classID) || player->GetClassID() == classID))
                names.push_back(PlayerAlias(slot));
        }
    }
    std::sort(names.begin(), names.end());
}

void CGameObjectDB::GetObjectListOfClass(uint32_t classID, std::vector<CGameObject*>& objects, bool includeDerived)
{
    objects.clear();
    for (const auto& entry : mNames) {
        CGameObject* object = entry.second;
        if (includeDerived ? object->IsKindOf(classID) : object->GetClassID() == classID) objects.push_back(object);
    }
    std::sort(objects.begin(), objects.end(), std::less<CGameObject*>());
}

CGameObject* CGameObjectDB::FindObjectByName(const std::string& name)
{
    std::string& key = mLookupKey;
    NormalizedKeyInto(name, key);
    if (key.size() >= kPlayerAliasLength && BeginsWith(key, kPlayerAlias)) {
        if (key.size() == kPlayerAliasLength) return GetPlayer(0);
        size_t pos = kPlayerAliasLength;
        uint64_t number = 0;
        while (pos < key.size() && std::isdigit(static_cast<unsigned char>(key[pos]))) {
            number = std::min<uint64_t>(number * 10 + static_cast<uint64_t>(key[pos] - '0'), 0xFFFFFFFFull + 1);
            ++pos;
        }
        const uint64_t slot = number == 0 ? 0 : number - 1;
        const uint32_t index = slot > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(slot);
        if (pos == key.size()) return GetPlayer(index);
        if (key[pos] == '\\') {
            const CGameObject* player = GetPlayer(index);
            if (!player) return nullptr;
            // The player's name takes the alias's place in the kept key:
            // bound commands call a player's parts by path many times a
            // frame, and the look-up allocates nothing once the key has
            // held the longest.
            key.replace(0, pos, player->GetFullName());
        }
    }
    const auto found = mNames.find(key);
    return found == mNames.end() ? nullptr : found->second;
}

CGameObject* CGameObjectDB::FindObjectByNetID(uint32_t netID)
{
    const auto found = mNetIDs.find(netID);
    return found == mNetIDs.end() ? nullptr : found->second;
}

int32_t CGameObjectDB::GetAllObjects(std::vector<CGameObject*>& objects)
{
    objects.clear();
    for (const auto& entry : mNetIDs) objects.push_back(entry.second);
    return 0;
}

int32_t CGameObjectDB::GetObjectsOfMachine(uint8_t machineID, std::vector<CGameObject*>& objects)
{
    objects.clear();
    for (const auto& entry : mNetIDs) {
        if ((entry.second->GetNetID() >> 24) == machineID) objects.push_back(entry.second);
    }
    return 0;
}

// --- Destruction ---

int32_t CGameObjectDB::DestroyObject(CGameObject* object, CGameObjectClass* gameObjectClass)
{
    if (!IsRegistered(object)) return 1;
    // A listener that destroys the object again while it hears of its
    // destruction would otherwise recurse without end.
    if (std::find(mDestroying.begin(), mDestroying.end(), object) != mDestroying.end()) return 1;
    CDeferDeletion operation(*this);
    mDestroying.push_back(object);
    struct SUnmark {
        std::vector<const CGameObject*>& list;
        ~SUnmark() { list.pop_back(); }
    } unmark{mDestroying};

    // Descendants first, each until its last reference is gone.
    for (;;) {
        const CGameObject::ChildSet* children = object->GetChildren();
        if (!children || children->empty()) break;
        CGameObject* child = *children->begin();
        if (!IsRegistered(child)) {
            // A child that never made it into the database (its registration
            // was refused) is only let go of; its creator still owns it.
            object->RemoveChild(child);
            continue;
        }
        const int32_t result = DestroyObject(child, child->GetClass());
        if (result != 0) return result;
        if (!IsRegistered(object)) return 0;
    }

    SendLifecycle(object, gameObjectClass, CGOBLifecycleEvent::kDestroyed);
    // A listener may have released the last reference meanwhile, or be
    // releasing it right now (reference count 0 while the player slots are
    // cleared); then there is nothing left to release here.
    if (!IsRegistered(object) || object->GetRefCount() == 0) return 0;

    if (object->DecRef() == 0) {
        for (uint32_t slot = 0; slot < mPlayers.size(); ++slot) {
            if (mPlayers[slot] == object) {
                mPlayers[slot] = nullptr;
                SendPlayerChange(nullptr, slot);
            }
        }
        const auto name = mNames.find(object->GetFullName());
        if (name != mNames.end() && name->second == object) EraseToSpare(mNames, name, mSpareNames);
        const auto netID = mNetIDs.find(object->GetNetID());
        if (netID != mNetIDs.end() && netID->second == object) EraseToSpare(mNetIDs, netID, mSpareNetIDs);
        object->OnRemovedFromDatabase();
        const bool isVolatile = object->IsVolatile();
        object->Cleanup();
        if (isVolatile) mPendingDeletes.emplace_back(object, gameObjectClass ? gameObjectClass : object->GetClass());
    }
    if (mSendDepth == 0) ApplyPendingSinkRemovals();
    return 0;
}

int32_t CGameObjectDB::DestroyWhileSending(CGameObject* object)
{
    if (!object) return 1;
    CDeferDeletion operation(*this);
    int32_t result;
    {
        SSendScope sending(mSendDepth);
        result = DestroyObject(object, object->GetClass());
    }
    if (mSendDepth == 0) ApplyPendingSinkRemovals();
    return result;
}

int32_t CGameObjectDB::DestroyObjectByName(const std::string& name)
{
    return DestroyWhileSending(FindObjectByName(name));
}

int32_t CGameObjectDB::DestroyObjectByNetID(uint32_t netID)
{
    return DestroyWhileSending(FindObjectByNetID(netID));
}

// --- Names and parents ---

bool CGameObjectDB::IsSubtreeNameTaken(const CGameObject* object, const std::string& newFullName) const
{
    const auto found = mNames.find(newFullName);
    if (found != mNames.end() && found->second != object) return true;
    if (const CGameObject::ChildSet* children = object->GetChildren()) {
        for (const CGameObject* child : *children) {
            if (!IsRegistered(child)) continue;
            if (IsSubtreeNameTaken(child, NormalizedKey(newFullName + "\\" + child->GetName()))) return true;
        }
    }
    return false;
}

void CGameObjectDB::Rename(CGameObject* object, const std::string& name)
{
    CGameObject* parent = object->GetParent();
    CKeptTexts::CLoan loan(tRenameTexts);
    std::array<std::string, 2>& texts = loan.Object();
    std::string& newName = texts[0];
    JoinNameInto(parent, name, newName);
    if (parent) parent->RemoveChild(object);
    std::string& oldName = texts[1];
    oldName.assign(object->GetFullName());
    // The entry's node is kept and takes the new name (or a kept node whose
    // key holds it does), so a rename in play takes nothing from the heap.
    const auto found = mNames.find(oldName);
    if (found != mNames.end() && found->second == object) EraseToSpare(mNames, found, mSpareNames);
    object->SetName(newName);
    InsertWithSpare(mNames, mSpareNames, newName, object);
    if (parent) parent->AddChild(object);

    SendRename(object, oldName, newName);
    if (!IsRegistered(object)) return;
    if (const CGameObject::ChildSet* children = object->GetChildren()) {
        const std::vector<CGameObject*> copy(children->begin(), children->end());
        for (CGameObject* child : copy) {
            if (child->GetParent() == object && IsRegistered(child)) Rename(child, child->GetName());
        }
    }
}

int32_t CGameObjectDB::SetParent(CGameObject* object, const std::string& leafName, CGameObject* newParent)
{
    if (!object || !IsRegistered(object)) return 1;
    if (newParent && !IsRegistered(newParent)) return 1;
    CKeptTexts::CLoan loan(tSetParentTexts);
    std::array<std::string, 2>& texts = loan.Object();
    std::string& leaf = texts[0];
    NormalizedKeyInto(leafName, leaf);
    if (leaf.empty() || BeginsWith(leaf, kPlayerAlias)) return 1;

    CDeferDeletion operation(*this);
    CGameObject* currentParent = object->GetParent();
    std::string& newName = texts[1];
    // Every new name of the subtree is checked before anything changes, so a
    // refusal leaves names, tree and events untouched.
    if (newParent == currentParent) {
        JoinNameInto(currentParent, leaf, newName);
        if (IsSubtreeNameTaken(object, newName)) return 1;
        Rename(object, leaf);
        return 0;
    }
    if (object->IsAncestorOf(newParent)) return 1;
    JoinNameInto(newParent, leaf, newName);
    if (IsSubtreeNameTaken(object, newName)) return 1;
    const int32_t refusal = object->OnSetParent(newParent);
    if (refusal != 0) return refusal;
    CHookBracket hooks(*this);
    if (currentParent) currentParent->RemoveChild(object);
    Rename(object, newName);
    if (newParent && IsRegistered(object) && IsRegistered(newParent)) newParent->AddChild(object);
    return 0;
}

int32_t CGameObjectDB::ReparentObject(CGameObject* object, CGameObject* newParent)
{
    if (!object) return 1;
    return SetParent(object, object->GetName(), newParent);
}

void CGameObjectDB::SetMachineID(uint8_t machineID)
{
    CHookBracket hooks(*this);
    std::vector<std::pair<uint32_t, CGameObject*>> moving;
    for (const auto& entry : mNetIDs) {
        if ((entry.first >> 24) == mMachineID) moving.push_back(entry);
    }
    for (const auto& entry : moving) mNetIDs.erase(entry.first);
    for (const auto& [netID, object] : moving) {
        object->SetNetID(StampNetIDMachine(object->GetNetID(), machineID));
        mNetIDs[object->GetNetID()] = object;
    }
    mMachineID = machineID;
}

// --- Players ---

int32_t CGameObjectDB::SetPlayer(CGameObject* object, uint32_t index)
{
    if (index >= kMaxPlayerSlots) return 1;
    CDeferDeletion operation(*this);
    if (index >= mPlayers.size()) mPlayers.resize(index + 1, nullptr);
    for (uint32_t slot = 0; slot < mPlayers.size(); ++slot) {
        if (slot != index && mPlayers[slot] == object) {
            mPlayers[slot] = nullptr;
            SendPlayerChange(nullptr, slot);
        }
    }
    mPlayers[index] = object;
    SendPlayerChange(object, index);
    return 0;
}

CGameObject* CGameObjectDB::GetPlayer(uint32_t index) { return index < mPlayers.size() ? mPlayers[index] : nullptr; }

bool CGameObjectDB::IsPlayer(const CGameObject* object)
{
    return std::find(mPlayers.begin(), mPlayers.end(), object) != mPlayers.end();
}

// --- Bookmarks and bulk removal ---

uint32_t CGameObjectDB::GetNextNetID() { return CGameObject::PeekNextNetID(); }

uint32_t CGameObjectDB::GetBookmarkPosition() { return GetNextNetID(); }

void CGameObjectDB::GoToBookmark(uint32_t mark) { RollbackToNetID(mark); }

int32_t CGameObjectDB::RollbackToNetID(uint32_t mark)
{
    std::vector<uint32_t> doomed;
    for (const auto& [netID, object] : mNetIDs) {
        const std::string& name = object->GetFullName();
        if (!name.empty() && name[0] == '_') continue;
        if (!object->IsVolatile() || object->GetParent()) continue;
        if (object->GetNetID() >= mark) doomed.push_back(netID);
    }
    CDeferDeletion operation(*this);
    for (uint32_t netID : doomed) DestroyObjectByNetID(netID);
    return 0;
}

int32_t CGameObjectDB::DestroyVolatileObjects(bool includeBuiltin)
{
    std::vector<uint32_t> doomed;
    for (const auto& [netID, object] : mNetIDs) {
        const std::string& name = object->GetFullName();
        if (name.empty() || !object->IsVolatile() || object->GetParent()) continue;
        if (!includeBuiltin && name[0] == '_') continue;
        doomed.push_back(netID);
    }
    {
        CDeferDeletion operation(*this);
        for (uint32_t netID : doomed) DestroyObjectByNetID(netID);
    }
    ClearBookmarks();
    return 0;
}

void CGameObjectDB::OnDumpObject(uint8_t, CGameObject*) {}
