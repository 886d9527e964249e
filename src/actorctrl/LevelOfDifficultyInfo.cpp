#include "actorctrl/LevelOfDifficultyInfo.h"

#include "core/Value.h"
#include "core/ValueList.h"

const char* CLevelOfDifficultyInfo::GetDifficultyName(uint8_t level)
{
    switch (level) {
    case 1:
        return "easy";
    case 2:
        return "medium";
    case 3:
        return "hard";
    default:
        return "incomplete";
    }
}

int32_t CLevelOfDifficultyInfo::PickValueForDifficulty(CValue& out, const std::string& difficultyName,
                                                       const CValue& value, char separator)
{
    CValueList fields;
    fields.Split(value.ToString(), separator, 1, 0);
    uint32_t index = 0;
    if (difficultyName == "medium" && fields.GetCount() >= 2) index = 1;
    if (difficultyName == "hard" && fields.GetCount() >= 3) index = 2;
    out = fields.GetAt(index);
    return 0;
}
