#pragma once
// Objects that expose script methods derive from CImplementsDispatchMethods.
// Methods of all classes live in one global two-tier hash keyed by
// "<dispatch name>@<method name>" (normalised). A class registers its methods
// lazily: the first time one of its objects misses a method, its
// RegisterDispatchMethods runs and the lookup is tried once more. An unknown
// method answers 101.
#include <cstdint>
#include <string>

#include "core/ValueList.h"

class CImplementsDispatchMethods;

// A script method: casts the object to its own class and runs the method.
using PFNDispatchMethod = int32_t (*)(CImplementsDispatchMethods* object, const CValueList& args);

// Result of InvokeMethod for a method that no class registered.
constexpr int32_t kResultMethodNotFound = 101;

class CImplementsDispatchMethods {
public:
    CImplementsDispatchMethods() = default;
    CImplementsDispatchMethods(const CImplementsDispatchMethods&) = delete;
    CImplementsDispatchMethods& operator=(const CImplementsDispatchMethods&) = delete;
    virtual ~CImplementsDispatchMethods();

    // Appends the name methods are registered under (a game object's class
    // name) to the text: a call by name builds its key many times a frame,
    // and the name is appended from where it is kept, not first copied into
    // a string of its own.
    virtual void AppendDispatchName(std::string& text) = 0;
    // The dispatch name on its own.
    std::string GetDispatchName()
    {
        std::string name;
        AppendDispatchName(name);
        return name;
    }
    // An overrider registers its methods with RegisterMethod, then calls its
    // base's version; the base marks the dispatch name as registered. 0.
    virtual int32_t RegisterDispatchMethods();
    // The base forgets that the dispatch name was registered. 0.
    virtual int32_t UnregisterDispatchMethods();

    // Both answer 0. Removing a method that is not there logs "F".
    int32_t RegisterMethod(const std::string& methodName, PFNDispatchMethod handler);
    int32_t UnregisterMethod(const std::string& methodName);
    // The handler's result, or 101 when the method is unknown.
    int32_t InvokeMethod(const std::string& methodName, const CValueList& args);

    // The object's own argument list, empty when it is built; used when a
    // call carries no arguments.
    CValueList& GetArgumentList() { return m_args; }

protected:
    CValueList m_args;

private:
    std::string MethodKey(const std::string& methodName);
};

// Registers the object's class's methods unless its dispatch name is
// registered already. The mission's load does it for the world it made, so
// that a class's first script call in play finds its methods in the table
// rather than adding them there then.
void EnsureDispatchMethodsRegistered(CImplementsDispatchMethods& object);

// Empties the method table and the set of registered classes, so every class
// registers again on first use; the mission tear-down calls it.
void ClearDispatchMethods();
