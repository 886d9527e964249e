#pragma once
// Start-up registration of static objects. The engine registers its classes
// during the platform start-up, after the memory hooks exist, not before
// main. So an object that registers something (a class factory, a category
// tag, a game-object class link ...) derives from CStaticRegistration and,
// in its constructor, only links itself into one process-wide list (no
// allocation, no class manager). RegisterStaticClasses, called once by the
// platform start-up (and by test fixtures), walks the list in construction
// order and lets each entry register. Objects made after that register at
// once.
//
// The registration list is explicit. The engine is a static library, and a
// static library leaves out every file nothing refers to: a factory that sat
// alone at namespace scope in a file would silently vanish from the program
// or register in some link order. So the engine's registration objects are
// not namespace-scope globals; each source folder lists its own, in order,
// as function-local statics of one function:
//
//   // src/storage/StorageClasses.cpp
//   void EnlistStorageClasses()
//   {
//       static CStdObjectFactory<CBinGenerator, CBinGenerator::kClassID> binGenerator(
//           "CBinGenerator", "CResourceGenerator");
//       static CFactoryCategoryTag binGeneratorCategory(binGenerator, "Resource");
//       ...
//   }
//
// Calling the function builds the folder's objects (once); they wait in the
// list until RegisterStaticClasses, or register at once when it has run.
// EnlistProgramClasses (core/ProgramClasses.h) calls every folder's function
// in a fixed order; flightgame calls it first thing in main. A test or tool
// calls only the folders it needs, then RegisterStaticClasses.
//
// Adding classes:
//  - in a folder that has its <Folder>Classes.cpp: add the objects to that
//    function (include the class's header there);
//  - in a folder that has none: create src/<folder>/<Folder>Classes.cpp with
//    "void Enlist<Folder>Classes()", declare it in core/ProgramClasses.h and
//    add its call to EnlistProgramClasses (src/ProgramClasses.cpp, beside
//    main.cpp), after the folders whose classes it derives from.
// Something to run once at that point of the start-up rather than a class
// to register: a CStartupCall in the same list. The I/O processor's module
// registrations (iop::CIopModuleRegistration, entered at construction) go in
// their folder's function the same way; the platform's stand-in modules sit
// beside the loader that uses them (platform/sif/IopBoot.cpp).
// Namespace-scope registration objects are for test executables only, whose
// own files are always linked.
#include <cstdint>

#include <cstdint>

class CStaticRegistration {
public:
    CStaticRegistration(const CStaticRegistration&) = delete;
    CStaticRegistration& operator=(const CStaticRegistration&) = delete;

    // True while the object waits in the list for RegisterStaticClasses.
    bool IsRegistrationPending() const { return m_bPending; }

protected:
    CStaticRegistration() = default;
    // Takes the object off the list when it still waits there.
    virtual ~CStaticRegistration();

    // Call at the end of the derived constructor: links the object into the
    // list while the static classes are not registered yet, otherwise calls
    // OnRegister at once (in a constructor that is the constructing class's
    // own version, so classes that register mark their OnRegister final).
    void RegisterOrDefer();
    // The registering work itself.
    virtual void OnRegister() = 0;

private:
    friend void RegisterStaticClasses();
    CStaticRegistration* m_pPrevPending = nullptr;
    CStaticRegistration* m_pNextPending = nullptr;
    bool m_bPending = false;
};

// Runs a function when the static classes are registered (at once when that
// has happened), for start-up work that belongs in the registration list:
//   static CStartupCall cachePool([] { CResourceManager::GetCachePoolInfo(); });
class CStartupCall : public CStaticRegistration {
public:
    explicit CStartupCall(void (*call)()) : m_pfnCall(call) { RegisterOrDefer(); }
    ~CStartupCall() override = default;

protected:
    void OnRegister() final
    {
        if (m_pfnCall) m_pfnCall();
    }

private:
    void (*m_pfnCall)();
};

// Registers every waiting object, in the order they were constructed, and
// from then on lets new objects register at once. A second call finds the
// list empty and does nothing.
void RegisterStaticClasses();
// True once RegisterStaticClasses has run.
bool AreStaticClassesRegistered();
