#pragma once
// One factory object per creatable class: it carries the class ID, the class
// name and the base-class name, creates and destroys objects of the class,
// and registers the class with the class manager (see ClassRegistration.h
// for when that happens). Categories ("Resource", "GOBClass", "Script") tag
// factories for lookups by kind; they are kept trimmed and lower-cased.
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/ClassRegistration.h"
#include "core/ZOVObject.h"

class CFactory : public CStaticRegistration {
public:
    // With registerFlag 1 the factory registers itself under its class name
    // (and, when the class manager is gone, stays unregistered). Names given
    // as C strings are kept by pointer, so static factories allocate
    // nothing: pass texts that live as long as the factory (literals).
    CFactory(uint32_t classID, const char* className, const char* baseClassName, uint8_t registerFlag);
    // The same with names the factory copies (factories made at run time).
    CFactory(uint32_t classID, const std::string& className, const std::string& baseClassName,
             uint8_t registerFlag);
    // Unregisters the class ID when this factory was registered.
    ~CFactory() override;

    virtual CZOVObject* CreateObject(CZOVObjCreateArgs* args) = 0;
    virtual void DestroyObject(CZOVObject* object) = 0;

    uint32_t GetClassID() const { return m_ulClassID; }
    const char* GetClassName() const { return m_pszClassName; }
    const char* GetBaseClassName() const { return m_pszBaseClassName; }
    // 1 once the factory has been entered with the class manager.
    uint8_t GetRegisteredFlag() const { return m_ucRegistered; }

    // Appends the normalised name (a duplicate is appended again).
    void AddCategory(const std::string& name);
    bool HasCategory(const std::string& name) const;
    // Null until the first category is added.
    const std::vector<std::string>* GetCategories() const { return m_pCategories.get(); }

protected:
    void OnRegister() final;

private:
    uint32_t m_ulClassID;
    std::string m_ownClassName;  // storage for names copied at run time
    std::string m_ownBaseClassName;
    const char* m_pszClassName;
    const char* m_pszBaseClassName;
    uint8_t m_ucRegisterFlag;
    uint8_t m_ucRegistered = 0;
    std::unique_ptr<std::vector<std::string>> m_pCategories;
};

// The factory of one class T with class ID ID, created with its default
// constructor (the creation arguments are not passed on):
//   CStdObjectFactory<CBinGenerator, 0x0F004E21> g_binFactory("CBinGenerator", "CResourceGenerator");
template <class T, uint32_t ID>
class CStdObjectFactory : public CFactory {
public:
    CStdObjectFactory(const char* className, const char* baseClassName)
        : CFactory(ID, className, baseClassName, 1)
    {
    }

    // Null when memory runs out.
    CZOVObject* CreateObject(CZOVObjCreateArgs*) override { return new (std::nothrow) T(); }
    void DestroyObject(CZOVObject* object) override { delete object; }
};

// A static object whose only effect is to add a category to a factory:
//   CFactoryCategoryTag g_binTag(g_binFactory, "Resource");
class CFactoryCategoryTag : public CStaticRegistration {
public:
    CFactoryCategoryTag(CFactory& factory, const char* category);
    ~CFactoryCategoryTag() override = default;

protected:
    void OnRegister() final;

private:
    CFactory& m_factory;
    const char* m_pszCategory;
};
