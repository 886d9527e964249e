#include "god/GameObjectClass.h"

#include "god/AbsGameObjectDB.h"
#include "god/GameObject.h"
#include "god/GameObjectDB.h"

CGameObjectClass::CGameObjectClass(uint32_t classID, const char* className, const char* baseClassName,
                                   uint8_t registerFlag)
    : CFactory(classID, className, baseClassName, registerFlag), mRegisterFlag(registerFlag)
{
    if (mRegisterFlag == 1) {
        if (CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD()) database->RegisterClass(this);
    }
}

CGameObjectClass::CGameObjectClass(uint32_t classID, const std::string& className, const std::string& baseClassName,
                                   uint8_t registerFlag)
    : CFactory(classID, className, baseClassName, registerFlag), mRegisterFlag(registerFlag)
{
    if (mRegisterFlag == 1) {
        if (CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD()) database->RegisterClass(this);
    }
}

CGameObjectClass::~CGameObjectClass()
{
    if (mRegisterFlag == 1) {
        if (CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD()) database->UnregisterClass(this);
    }
    CGOBLifecycleSource::RemoveAllSinks();
    CGOBRenameSource::RemoveAllSinks();
}

void CGameObjectClass::DestroyObject(CZOVObject* object) { delete object; }

CZOVObject* CGameObjectClass::FinishCreation(CGameObject* object, CZOVObjCreateArgs* args, bool destroyRefused)
{
    object->SetClass(this);
    const CGOBCreateArgs* gobArgs = dynamic_cast<const CGOBCreateArgs*>(args);
    if (gobArgs && !gobArgs->bRegister) object->SetName(gobArgs->name);
    CAbsGameObjectDB* database = gobArgs && gobArgs->bRegister ? CAbsGameObjectDB::GetGOD() : nullptr;
    if (!database) {
        object->OnCreate();
        return object;
    }
    object->SetName(gobArgs->name);
    CGameObjectDB* gameObjectDB = dynamic_cast<CGameObjectDB*>(database);
    if (!gameObjectDB) {
        if (database->AddObject(object, nullptr) != 0 && destroyRefused) {
            DestroyObject(object);
            return nullptr;
        }
        object->OnCreate();
        return object;
    }
    // A listener may destroy the new object while it hears of it; the
    // deletion is held back until OnCreate would have run, and the creator
    // then gets no object instead of a freed one.
    CGameObjectDB::CDeferDeletion hold(*gameObjectDB);
    // A refusal (name taken ...) leaves the object unregistered; the creator
    // still gets it unless it asked for refused objects to go.
    if (gameObjectDB->AddObject(object, nullptr) != 0 && destroyRefused && !gameObjectDB->IsRegistered(object)) {
        DestroyObject(object);
        return nullptr;
    }
    if (gameObjectDB->IsDeletionPending(object)) return nullptr;
    object->OnCreate();
    return object;
}
