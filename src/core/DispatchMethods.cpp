#include "core/DispatchMethods.h"

#include <unordered_set>

#include "core/Log.h"
#include "core/TwoTierStringHash.h"
#include "core/Utilities.h"

namespace {
// Sized for thousands of methods in tier 1 and the rare clashes in tier 2.
constexpr uint32_t kMethodTier1Buckets = 6000;
constexpr uint32_t kMethodTier2Buckets = 200;
constexpr size_t kRegisteredClassBuckets = 600;

TTwoTierStringHash<PFNDispatchMethod>& GetMethodTable()
{
    static TTwoTierStringHash<PFNDispatchMethod> s_methods(kMethodTier1Buckets, kMethodTier2Buckets);
    return s_methods;
}

// Dispatch names whose classes have registered their methods.
std::unordered_set<std::string>& GetRegisteredClasses()
{
    static std::unordered_set<std::string> s_classes(kRegisteredClassBuckets);
    return s_classes;
}
}  // namespace

CImplementsDispatchMethods::~CImplementsDispatchMethods() = default;

std::string CImplementsDispatchMethods::MethodKey(const std::string& methodName)
{
    std::string key = GetDispatchName();
    key += '@';
    key += methodName;
    NormalizeKey(key, 0);
    return key;
}

int32_t CImplementsDispatchMethods::RegisterDispatchMethods()
{
    GetRegisteredClasses().insert(GetDispatchName());
    return 0;
}

int32_t CImplementsDispatchMethods::UnregisterDispatchMethods()
{
    GetRegisteredClasses().erase(GetDispatchName());
    return 0;
}

int32_t CImplementsDispatchMethods::RegisterMethod(const std::string& methodName, PFNDispatchMethod handler)
{
    GetMethodTable().Insert(MethodKey(methodName), handler);
    return 0;
}

int32_t CImplementsDispatchMethods::UnregisterMethod(const std::string& methodName)
{
    if (!GetMethodTable().Remove(MethodKey(methodName))) LogString("F", kLogInfo);
    return 0;
}

int32_t CImplementsDispatchMethods::InvokeMethod(const std::string& methodName, const CValueList& args)
{
    // Calls by name come many to a frame: the key is built in a buffer kept
    // per thread, so a call allocates nothing once the longest key has been
    // seen. The key is not read once the handler runs, so handlers may call
    // methods themselves.
    static thread_local std::string key;
    key.clear();
    AppendDispatchName(key);
    key += '@';
    key += methodName;
    NormalizeKey(key, 0);
    TTwoTierStringHash<PFNDispatchMethod>& table = GetMethodTable();
    PFNDispatchMethod* handler = table.Find(key);
    if (!handler && GetRegisteredClasses().count(GetDispatchName()) == 0) {
        RegisterDispatchMethods();
        handler = table.Find(key);
    }
    if (!handler || !*handler) return kResultMethodNotFound;
    return (*handler)(this, args);
}

void EnsureDispatchMethodsRegistered(CImplementsDispatchMethods& object)
{
    if (GetRegisteredClasses().count(object.GetDispatchName()) == 0) object.RegisterDispatchMethods();
}

void ClearDispatchMethods()
{
    GetMethodTable().Clear();
    GetRegisteredClasses().clear();
}
