#include "god/AbsGameObjectDB.h"

#include <memory>
#include <unordered_map>
#include <utility>

#include "core/ClassManager.h"
#include "god/GameObject.h"

namespace {
CAbsGameObjectDB* g_pInstalledDatabase = nullptr;

// Class links queued while no database is installed, in registration order,
// and the names given with them.
struct SQueuedRegistrations {
    std::vector<std::pair<uint32_t, uint32_t>> links;  // (base class ID, class ID)
    std::unordered_map<uint32_t, std::string> names;
};
std::unique_ptr<SQueuedRegistrations> g_pQueue;

// The class links that registered, oldest first, and the database that has
// been given them (none before the first is installed, when they queue).
CGameObjectClassLink* g_pFirstLink = nullptr;
CGameObjectClassLink* g_pLastLink = nullptr;
CAbsGameObjectDB* g_pLinksHolder = nullptr;
bool g_bLinksDelivered = false;
}  // namespace

CAbsGameObjectDB::CAbsGameObjectDB() : CPlayerChangeSource(true)
{
    if (CClassManager* manager = GetClassManager()) manager->RegisterObject("GOD", this);
}

CAbsGameObjectDB::~CAbsGameObjectDB()
{
    if (CClassManager* manager = GetClassManager()) {
        if (manager->FindObject("GOD") == this) manager->UnregisterObject("GOD");
    }
    if (g_pInstalledDatabase == this) g_pInstalledDatabase = nullptr;
    if (g_pLinksHolder == this) g_pLinksHolder = nullptr;
}

bool CAbsGameObjectDB::IsKindOf(uint32_t classID) const { return classID == kClassID || CZOVObject::IsKindOf(classID); }

void CAbsGameObjectDB::OnDumpObject(uint8_t, CGameObject*) {}

CAbsGameObjectDB* CAbsGameObjectDB::GetGOD() { return g_pInstalledDatabase; }

void CAbsGameObjectDB::SetGOD(CAbsGameObjectDB* database)
{
    g_pInstalledDatabase = database;
    if (!database) return;
    if (g_bLinksDelivered && database != g_pLinksHolder) ReplayClassLinks(database);
    g_bLinksDelivered = true;
    g_pLinksHolder = database;
    ReplayQueuedRegistrations();
}

void CAbsGameObjectDB::ReplayClassLinks(CAbsGameObjectDB* database)
{
    for (CGameObjectClassLink* link = g_pFirstLink; link; link = link->mpNextRegistered)
        database->RegisterClassID(link->mBaseClassID, link->mClassID, link->mpszName);
}

void CAbsGameObjectDB::DeleteGOD()
{
    CAbsGameObjectDB* database = g_pInstalledDatabase;
    delete database;
    g_pInstalledDatabase = nullptr;
    FreeQueuedRegistrations();
}

int32_t CAbsGameObjectDB::RegisterGameObjectClass(uint32_t baseClassID, uint32_t classID, const char* name)
{
    if (g_pInstalledDatabase) {
        ReplayQueuedRegistrations();
        return g_pInstalledDatabase->RegisterClassID(baseClassID, classID, name);
    }
    if (!g_pQueue) {
        g_pQueue.reset(new (std::nothrow) SQueuedRegistrations());
        if (!g_pQueue) return 100;
    }
    if (name) g_pQueue->names[classID] = name;
    g_pQueue->links.emplace_back(baseClassID, classID);
    return 0;
}

void CAbsGameObjectDB::ReplayQueuedRegistrations()
{
    if (!g_pInstalledDatabase || !g_pQueue) return;
    // Take the queue first: a registration may queue nothing new, but the
    // queue must not be walked while it could be replaced.
    std::unique_ptr<SQueuedRegistrations> queue = std::move(g_pQueue);
    for (const auto& [baseClassID, classID] : queue->links) {
        const auto name = queue->names.find(classID);
        g_pInstalledDatabase->RegisterClassID(baseClassID, classID,
                                              name == queue->names.end() ? nullptr : name->second.c_str());
    }
}

void CAbsGameObjectDB::FreeQueuedRegistrations() { g_pQueue.reset(); }

CGameObjectClassLink::CGameObjectClassLink(uint32_t baseClassID, uint32_t classID, const char* name)
    : mBaseClassID(baseClassID), mClassID(classID), mpszName(name)
{
    RegisterOrDefer();
}

CGameObjectClassLink::~CGameObjectClassLink()
{
    if (!mbRegistered) return;
    (mpPrevRegistered ? mpPrevRegistered->mpNextRegistered : g_pFirstLink) = mpNextRegistered;
    (mpNextRegistered ? mpNextRegistered->mpPrevRegistered : g_pLastLink) = mpPrevRegistered;
}

void CGameObjectClassLink::OnRegister()
{
    if (!mbRegistered) {
        mbRegistered = true;
        mpPrevRegistered = g_pLastLink;
        (g_pLastLink ? g_pLastLink->mpNextRegistered : g_pFirstLink) = this;
        g_pLastLink = this;
    }
    CAbsGameObjectDB::RegisterGameObjectClass(mBaseClassID, mClassID, mpszName);
}

CGameObject* CAbsGameObjectDB::FindObjectMadeHere(uint32_t netID)
{
    return netID ? FindObjectByNetID(StampNetIDMachine(netID, GetMachineID())) : nullptr;
}

int32_t CAbsGameObjectDB::DestroyObjectMadeHere(uint32_t netID)
{
    CGameObject* object = FindObjectMadeHere(netID);
    return object ? DestroyObjectByNetID(object->GetNetID()) : 1;
}
