// The mission files' registration objects (see ClassRegistration.h): every
// mission node filter, a factory under its class name and base name in the
// category the application fills its filter manager from. Each family of
// condition nodes adds its rows here.
#include "core/Factory.h"
#include "core/ProgramClasses.h"
#include "mission/filters/ActionFilters.h"
#include "mission/filters/CompoundFilters.h"

namespace {

// One filter class: its factory and its category tag.
template <class T>
struct SMissionFilterRegistration {
    SMissionFilterRegistration(const char* className, const char* baseName)
        : factory(className, baseName), category(factory, "VrmlFilter")
    {
    }
    CStdObjectFactory<T, T::kClassID> factory;
    CFactoryCategoryTag category;
};

}  // namespace

void EnlistMissionFiltersClasses()
{
    static SMissionFilterRegistration<CAndConditionFilter> andCondition("CAndConditionFilter", "CConditionFilter");
    static SMissionFilterRegistration<CChainEventActionFilter> chainEvent("CChainEventActionFilter", "CActionFilter");
    static SMissionFilterRegistration<CDestroyEventFilter> destroyEvent("CDestroyEventFilter", "CActionFilter");
    static SMissionFilterRegistration<CNotConditionFilter> notCondition("CNotConditionFilter", "CConditionFilter");
    static SMissionFilterRegistration<COnEventProxyFilter> eventProxy("COnEventProxyFilter", "CConditionFilter");
    static SMissionFilterRegistration<COrConditionFilter> orCondition("COrConditionFilter", "CConditionFilter");
    static SMissionFilterRegistration<CScriptActionFilter> scriptAction("CScriptActionFilter", "CActionFilter");
    static SMissionFilterRegistration<CSetPropertyFilter> setProperty("CSetPropertyFilter", "CActionFilter");
    static SMissionFilterRegistration<CSequentialAndConditionFilter> sequentialAnd("CSequentialAndConditionFilter",
                                                                                   "CConditionFilter");
}
