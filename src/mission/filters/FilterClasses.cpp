// The mission files' registration objects (see ClassRegistration.h): every
// mission node filter, a factory under its class name and base name in the
// category the application fills its filter manager from. Each family of
// condition nodes adds its rows here.
#include "core/Factory.h"
#include "core/ProgramClasses.h"
#include "mission/filters/ActionFilters.h"
#include "mission/filters/CompoundFilters.h"
#include "storage/VrmlFilterRegistration.h"

void EnlistMissionFiltersClasses()
{
    static SVrmlFilterRegistration<CAndConditionFilter> andCondition("CAndConditionFilter", "CConditionFilter");
    static SVrmlFilterRegistration<CChainEventActionFilter> chainEvent("CChainEventActionFilter", "CActionFilter");
    static SVrmlFilterRegistration<CDoItemActionFilter> doItem("CDoItemActionFilter", "CActionFilter");
    static SVrmlFilterRegistration<CDestroyEventFilter> destroyEvent("CDestroyEventFilter", "CActionFilter");
    static SVrmlFilterRegistration<CNotConditionFilter> notCondition("CNotConditionFilter", "CConditionFilter");
    static SVrmlFilterRegistration<COnEventProxyFilter> eventProxy("COnEventProxyFilter", "CConditionFilter");
    static SVrmlFilterRegistration<COrConditionFilter> orCondition("COrConditionFilter", "CConditionFilter");
    static SVrmlFilterRegistration<CScriptActionFilter> scriptAction("CScriptActionFilter", "CActionFilter");
    static SVrmlFilterRegistration<CSetPropertyFilter> setProperty("CSetPropertyFilter", "CActionFilter");
    static SVrmlFilterRegistration<CSequentialAndConditionFilter> sequentialAnd("CSequentialAndConditionFilter",
                                                                                   "CConditionFilter");
}
