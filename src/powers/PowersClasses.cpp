// The powers folder's registration objects (see ClassRegistration.h): the
// three detail records that class files carry, created by the class reader
// by class ID (the details category is what lets it create them), then the
// special-power unit's rows: the power classes and the power data
// generator.
#include "core/Factory.h"
#include "core/ProgramClasses.h"
#include "powers/XGClassDetails.h"
#include "powers/XGWeaponDetails.h"
#include "powers/XGZenthPowerDetails.h"
#include "powers/ZenthLightning.h"
#include "powers/ZenthPowerDataRes.h"
#include "powers/ZenthReflex.h"
#include "powers/ZenthShield.h"
#include "powers/ZenthShockwave.h"

void EnlistPowersClasses()
{
    static CStdObjectFactory<CXGClassDetails, CXGClassDetails::kClassID> classDetails("CXGClassDetails",
                                                                                       "CZOVObject");
    static CFactoryCategoryTag classDetailsCategory(classDetails, CClassInfoDetails::kCategory);
    static CStdObjectFactory<CXGWeaponDetails, CXGWeaponDetails::kClassID> weaponDetails("CXGWeaponDetails",
                                                                                          "CZOVObject");
    static CFactoryCategoryTag weaponDetailsCategory(weaponDetails, CClassInfoDetails::kCategory);
    static CStdObjectFactory<CXGZenthPowerDetails, CXGZenthPowerDetails::kClassID> zenthPowerDetails(
        "CXGZenthPowerDetails", "CZOVObject");
    static CFactoryCategoryTag zenthPowerDetailsCategory(zenthPowerDetails, CClassInfoDetails::kCategory);

    static CStdObjectFactory<CZenthLightning, CZenthLightning::kClassID> zenthLightning("CZenthLightning",
                                                                                      "CZenthPower");

    static CStdObjectFactory<CZenthPowerDataResGenerator, CZenthPowerDataResGenerator::kClassID>
        zenthPowerDataGenerator("CZenthPowerDataResGenerator", "CResourceGenerator");
    static CFactoryCategoryTag zenthPowerDataGeneratorCategory(zenthPowerDataGenerator, "Resource");

    static CStdObjectFactory<CZenthReflex, CZenthReflex::kClassID> zenthReflex("CZenthReflex", "CZenthPower");
    static CStdObjectFactory<CZenthShield, CZenthShield::kClassID> zenthShield("CZenthShield", "CZenthPower");
    static CStdObjectFactory<CZenthShockwave, CZenthShockwave::kClassID> zenthShockwave("CZenthShockwave",
                                                                                        "CZenthPower");
}
