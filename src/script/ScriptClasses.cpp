// The script folder's registration objects (see ClassRegistration.h): the
// console-command script generator.
#include "core/Factory.h"
#include "core/ProgramClasses.h"
#include "script/ConScriptGenerator.h"

void EnlistScriptClasses()
{
    static CStdObjectFactory<CConScriptGenerator, CConScriptGenerator::kClassID> conScriptGenerator(
        "CConScriptGenerator", "CResourceGenerator");
    static CFactoryCategoryTag conScriptGeneratorCategory(conScriptGenerator, "Resource");
}
