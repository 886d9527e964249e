#pragma once
// Start-up registration of static objects. The engine registers its classes
// during the platform start-up, after the memory hooks exist, not before
// main. So a static object that registers something (a class factory, a
// category tag ...) derives from CStaticRegistration and, in its
// constructor, only links itself into one process-wide list (no allocation,
// no class manager). RegisterStaticClasses, called once by the platform
// start-up (and by test fixtures), walks the list in construction order and
// lets each entry register. Objects made after that register at once.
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

// Registers every waiting object, in the order they were constructed, and
// from then on lets new objects register at once. A second call finds the
// list empty and does nothing.
void RegisterStaticClasses();
// True once RegisterStaticClasses has run.
bool AreStaticClassesRegistered();
