#include "motion/MouseAxes.h"

#include "core/CommandSource.h"
#include "core/Log.h"
#include "core/Utilities.h"
#include "core/ValueList.h"

CMouseAxes::CMouseAxes(const char* noun, float sensitivity, uint8_t reverseFlags, uint8_t axis1Map, uint8_t axis2Map)
    : mpNoun(noun),
      mSensitivity(sensitivity != 0.0f ? sensitivity : 1.0f),
      mReverseFlags(reverseFlags),
      mAxis1Map(axis1Map),
      mAxis2Map(axis2Map)
{
}

int32_t CMouseAxes::SetSensitivity(const CValueList& args, float scale)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    const float value = args.GetAt(0).AsFloat();
    if (value >= 1.0f && value <= 255.0f) {
        mSensitivity = scale * value;
        Log(kLogInfo, "Mouse %s sensitivity is now %d", mpNoun, static_cast<int>(value));
        return 0;
    }
    Log(kLogError, "Illegal sensitivity value \"%f\" specified in \"SetMouseSensitivity\" command", value);
    return 1;
}

int32_t CMouseAxes::MapAxis(int axis, const CValueList& args, const char* const names[4], const char* const shown[4],
                            const char* mappedFormat, const char* noneFormat)
{
    const std::string name = args.GetCount() > 0 ? NormalizedKey(args.GetAt(0).ToString()) : std::string();
    uint8_t map = kMapNone;
    for (uint8_t i = 1; i < 4; ++i)
        if (name == names[i]) map = i;
    (axis == 1 ? mAxis1Map : mAxis2Map) = map;
    if (map != kMapNone) Log(kLogInfo, mappedFormat, axis, shown[map]);
    else Log(kLogInfo, noneFormat, axis);
    return 0;
}

int32_t CMouseAxes::ReverseAxis(int axis, const CValueList& args)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    const uint8_t bit = axis == 1 ? kReverseAxis1 : kReverseAxis2;
    const bool reversed = args.GetAt(0).AsBool();
    if (reversed) mReverseFlags |= bit;
    else mReverseFlags &= static_cast<uint8_t>(~bit);
    Log(kLogInfo, "Mouse %s axis %d is now %s", mpNoun, axis, reversed ? "reversed" : "un-reversed");
    return 0;
}

int32_t CMouseAxes::RequireLeftButton(const CValueList& args, const char* activity)
{
    mbRequireLeftButton = args.GetCount() != 1 || args.GetAt(0).AsBool() ? 1 : 0;
    Log(kLogInfo, "The left mouse button %s held down in order to activate mouse %s.",
        mbRequireLeftButton ? "needs to be" : "doesn't need to be", activity);
    return 0;
}

void CMouseAxes::AddDebugInfo(CPropertyMap& info) const
{
    info["InvertAxis1"] = CValue((mReverseFlags & kReverseAxis1) != 0);
    info["InvertAxis2"] = CValue((mReverseFlags & kReverseAxis2) != 0);
    info["Sensitivity"] = CValue(mSensitivity);
}
