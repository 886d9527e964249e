#include "god/GameObjectHandle.h"

#include "god/AbsGameObjectDB.h"
#include "god/GameObject.h"

CGameObjectHandle::CGameObjectHandle(const CGameObject* object)
{
    if (!object) return;
    mNetID = object->GetNetID();
    // An object not yet added carries its serial alone; the database gives
    // it this machine's byte when it is.
    const uint32_t machine = mNetID >> kNetIDMachineShift;
    const CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    mbLocal = machine == 0 || (database && machine == database->GetMachineID());
}

uint32_t CGameObjectHandle::GetNetID() const
{
    if (!mNetID || !mbLocal) return mNetID;
    const CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    const uint32_t machine = database ? database->GetMachineID() : mNetID >> kNetIDMachineShift;
    return StampNetIDMachine(mNetID, machine);
}

CGameObject* CGameObjectHandle::Get() const
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    return database && mNetID ? database->FindObjectByNetID(GetNetID()) : nullptr;
}

bool CGameObjectHandle::Refers(const CGameObject* object) const
{
    return object && mNetID && object->GetNetID() == GetNetID();
}
