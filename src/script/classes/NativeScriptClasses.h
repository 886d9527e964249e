#pragma once
// The native classes that scripts may extend, in one table: each one's class
// ID, its name (used only when the database does not know the class) and
// the maker of the script object a script class derived from it makes. The
// metabase binds them at start-up in this order, bases first
// (MetabaseStartup.cpp); a script class makes its objects through them
// (ScriptClass.cpp). A further class that scripts may extend joins the
// table at its place.
#include <cstdint>
#include <span>

class CGameObject;

struct SNativeScriptClass {
    uint32_t classID;
    const char* name;
    CGameObject* (*create)();  // null when memory runs out
};

// Every row, bases first.
std::span<const SNativeScriptClass> NativeScriptClasses();
// The row of the class, or null when scripts may not extend it.
const SNativeScriptClass* FindNativeScriptClass(uint32_t classID);
