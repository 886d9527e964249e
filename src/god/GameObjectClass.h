#pragma once
// Every creatable game-object class has one class object: its factory for
// the class manager, the holder of the class-wide default properties that
// its objects fall back to, and the two event sources through which the
// game-object database (and only it) reports objects of the class added,
// destroyed and renamed. Listeners register with the database, which attaches
// them to the right class objects. The class object never owns its objects.
#include <cstdint>
#include <cstddef>
#include <new>
#include <optional>
#include <string>

#include "core/EventSource.h"
#include "core/Factory.h"
#include "core/PropertySet.h"
#include "core/ZOVObject.h"

class CGameObject;
class CClassInfo;
class CGameObjectClassLink;

// An object entered the database (kind 1) or lost one database reference (2).
struct CGOBLifecycleEvent {
    enum : uint8_t { kAdded = 1, kDestroyed = 2 };
    CGameObject* pObject = nullptr;
    uint8_t ucKind = 0;
};
// A registered object's full name changed (old and new may be equal).
struct CGOBRenameEvent {
    CGameObject* pObject = nullptr;
    std::string oldName;
    std::string newName;
};
using CGOBLifecycleSink = CEventSink<CGOBLifecycleEvent>;
using CGOBLifecycleSource = CEventSource<CEventSink<CGOBLifecycleEvent>, CGOBLifecycleEvent>;
using CGOBRenameSink = CEventSink<CGOBRenameEvent>;
using CGOBRenameSource = CEventSource<CEventSink<CGOBRenameEvent>, CGOBRenameEvent>;

// Creation arguments of a game object: the name it is to get. Objects created
// with them are registered at top level in the installed database, unless
// the creator registers them itself (registerObject false): then they are
// only named, before their OnCreate runs, so that it already sees the name.
class CGOBCreateArgs : public CZOVObjCreateArgs {
public:
    explicit CGOBCreateArgs(std::string objectName, bool registerObject = true)
        : name(std::move(objectName)), bRegister(registerObject)
    {
    }
    std::string name;
    bool bRegister = true;
};

class CGameObjectClass : public CFactory,
                         public CPropertySet,
                         public CGOBLifecycleSource,
                         public CGOBRenameSource {
public:
    // With registerFlag 1 the class registers with the class manager (see
    // CFactory) and, when a database is installed, with the database.
    // Static class objects pass literals (kept by pointer).
    CGameObjectClass(uint32_t classID, const char* className, const char* baseClassName, uint8_t registerFlag);
    CGameObjectClass(uint32_t classID, const std::string& className, const std::string& baseClassName,
                     uint8_t registerFlag);
    // Unregisters from the installed database, which destroys the objects of
    // exactly this class; then the sinks are let go without being told.
    ~CGameObjectClass() override;

    // Deletes the object (null is ignored).
    void DestroyObject(CZOVObject* object) override;

    CGOBLifecycleSource& GetLifecycleSource() { return *this; }
    CGOBRenameSource& GetRenameSource() { return *this; }

    // The class metadata of the script class bound to this class (not owned).
    CClassInfo* GetClassInfo() const { return mpClassInfo; }
    void SetClassInfo(CClassInfo* classInfo) { mpClassInfo = classInfo; }

protected:
    // The common part of creation: sets the class record; with game-object
    // arguments names the object and, unless they say otherwise, registers
    // it at top level (a refusal leaves it unregistered, or with
    // destroyRefused destroys it and answers null); calls OnCreate. Returns
    // the object.
    CZOVObject* FinishCreation(CGameObject* object, CZOVObjCreateArgs* args, bool destroyRefused = false);

private:
    uint8_t mRegisterFlag;
    CClassInfo* mpClassInfo = nullptr;
};

// The class object of class T with class ID ID, derived from TBase:
//   CStdGameObjectClass<CSimpleGameObject, 0x0F002713, CGameObject>
//       g_simpleClass("CSimpleGameObject", "CGameObject");
// A static class object is usually followed by a CGameObjectClassLink (base
// in the database's class registry) and a CFactoryCategoryTag ("GOBClass").
template <class T, uint32_t ID, class TBase>
class CStdGameObjectClass : public CGameObjectClass {
public:
    CStdGameObjectClass(const char* className, const char* baseClassName, uint8_t registerFlag = 1)
        : CGameObjectClass(ID, className, baseClassName, registerFlag)
    {
    }
    CStdGameObjectClass(const std::string& className, const std::string& baseClassName, uint8_t registerFlag = 1)
        : CGameObjectClass(ID, className, baseClassName, registerFlag)
    {
    }
    ~CStdGameObjectClass() override = default;

    // The new object, or null when memory runs out (nothing is registered).
    CZOVObject* CreateObject(CZOVObjCreateArgs* args) override
    {
        T* object = new (std::nothrow) T();
        if (!object) return nullptr;
        return FinishCreation(object, args);
    }
};

// One row of a folder's class list (see ClassRegistration.h): the class
// object of T under TBase (its class record), its place under TBase in the
// database's class registry, its category "GOBClass" and up to two further
// categories, made in that order as the separate statics were:
//   ZOV_GOB_CLASS(CChaseTerrainCtrl, CChaseCtrl, "BindController");
// ZOV_GOB_NAMED_CLASS gives the registry link the class's name as well, for
// the rows whose link names its class. A row that differs in anything else
// (another name, another link or none, a registration flag) is written out
// in full. TLink is CGameObjectClassLink (god/AbsGameObjectDB.h, which the
// class lists include); it is a parameter only because that header includes
// this one.
template <class T, class TBase, class TLink = CGameObjectClassLink>
class CGameObjectClassRow {
public:
    template <class... Categories>
    CGameObjectClassRow(const char* className, const char* baseClassName, const char* linkName,
                        Categories... categories)
        : mClass(className, baseClassName), mLink(TBase::kClassID, T::kClassID, linkName), mTag(mClass, "GOBClass")
    {
        static_assert(sizeof...(categories) <= kMaxExtraCategories, "a row takes at most two further categories");
        [[maybe_unused]] size_t next = 0;
        (mExtraTags[next++].emplace(mClass, static_cast<const char*>(categories)), ...);
    }
    CGameObjectClassRow(const CGameObjectClassRow&) = delete;
    CGameObjectClassRow& operator=(const CGameObjectClassRow&) = delete;

private:
    static constexpr size_t kMaxExtraCategories = 2;
    CStdGameObjectClass<T, T::kClassID, TBase> mClass;
    TLink mLink;
    CFactoryCategoryTag mTag;
    std::optional<CFactoryCategoryTag> mExtraTags[kMaxExtraCategories];
};

// The macros only turn the names into text and name the row's static.
#define ZOV_GOB_CLASS(T, TBase, ...) \
    static CGameObjectClassRow<T, TBase> T##Row(#T, #TBase, nullptr __VA_OPT__(, ) __VA_ARGS__)
#define ZOV_GOB_NAMED_CLASS(T, TBase, ...) \
    static CGameObjectClassRow<T, TBase> T##Row(#T, #TBase, #T __VA_OPT__(, ) __VA_ARGS__)
