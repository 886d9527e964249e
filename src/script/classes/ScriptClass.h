#pragma once
// The game-object class of one script class: its factory for the class
// manager (category "Script") and the holder of its default properties,
// built from the variables along its chain of class information. The
// metabase creates one per script class it binds and owns it; the class
// information stays the metabase's. Objects are CStdScriptObject over the
// nearest native class; a class whose chain reaches no native class that
// can carry script objects creates none.
#include <cstdint>

#include "god/GameObjectClass.h"

class CClassInfo;
class CGameObject;

class CScriptClass : public CGameObjectClass {
public:
    // Registers with the class manager (and the installed database) under
    // the information's class ID, name and base-class name.
    explicit CScriptClass(CClassInfo* classInfo);
    ~CScriptClass() override;

    // The new object, or null: no class information, no native class at the
    // end of the chain, a native class that cannot carry script objects, no
    // memory, or (with game-object arguments) an object the database refused
    // or a listener destroyed at once.
    CZOVObject* CreateObject(CZOVObjCreateArgs* args) override;

    // 1 without class information; otherwise 0, after rebuilding stale
    // defaults.
    int32_t Rebind();
    // Rebuilds the default property set from the chain, root first, so a
    // derived class's default wins; clears the stale flag.
    void ResolveDefaults(CClassInfo* classInfo);
    // A new script object over the native class of that ID, linked to this
    // class's information; null for a class outside the table.
    CGameObject* Instantiate(uint32_t nativeClassID);
    // Writes the class defaults the object already answers (its built-in
    // properties) into it; the others it answers through its class later.
    void ApplyClassDefaults(CGameObject* object);
    // An actor whose "3dsounditem" names a catalog item starts that sound
    // attached to itself (heard within 500 units); anything missing (the
    // item, the value, "CatalogMgr") leaves it silent.
    void AttachClassSound(CGameObject* object);

    bool IsStale() const { return mbStale != 0; }
    void MarkStale() { mbStale = 1; }

    // True when objects over the native class of that ID can be made.
    static bool CanInstantiate(uint32_t nativeClassID);

private:
    uint8_t mbStale = 1;
};
