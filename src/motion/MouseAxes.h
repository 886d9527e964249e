#pragma once
// What the mouse-rotate and mouse-move controllers share: a sensitivity
// (mouse units per degree or per world unit), a reverse flag per mouse
// axis, what each mouse axis is mapped to, and the left-button
// requirement, with the script methods that set them and the debug
// entries that show them. The two differ only in their wording, their
// axis names and how the sensitivity argument is stored.
#include <cstdint>
#include <string>

#include "core/PropertySet.h"

class CValueList;

class CMouseAxes {
public:
    enum : uint8_t { kReverseAxis1 = 0x01, kReverseAxis2 = 0x02 };
    enum : uint8_t { kMapNone = 0 };

    // The noun names the controller in its messages ("rotate", "move"). A
    // sensitivity of 0 counts as 1.0, the class records' value, so mouse
    // input is never divided by zero.
    CMouseAxes(const char* noun, float sensitivity, uint8_t reverseFlags, uint8_t axis1Map, uint8_t axis2Map);

    // "SetSensitivity": 702 unless exactly one argument; a value from 1 to
    // 255 is stored times the scale (reported whole), 0; any other is
    // reported as illegal, 1.
    int32_t SetSensitivity(const CValueList& args, float scale);
    // "MapAxis1"/"MapAxis2": the first argument, trimmed and lower-cased,
    // looked up in the names (index 1 up; index 0 and anything unknown,
    // also a missing argument, map to none). The mapped line gets the
    // display name of the map. 0.
    int32_t MapAxis(int axis, const CValueList& args, const char* const names[4], const char* const shown[4],
                    const char* mappedFormat, const char* noneFormat);
    // "ReverseAxis1"/"ReverseAxis2": 702 unless exactly one argument. 0.
    int32_t ReverseAxis(int axis, const CValueList& args);
    // "RequireLMB": the flag from exactly one argument, set by any other
    // count; the activity ends the message ("rotation", "movement"). 0.
    int32_t RequireLeftButton(const CValueList& args, const char* activity);
    // "InvertAxis1", "InvertAxis2", "Sensitivity".
    void AddDebugInfo(CPropertyMap& info) const;

    float GetSensitivity() const { return mSensitivity; }
    uint8_t GetReverseFlags() const { return mReverseFlags; }
    bool IsReversed(int axis) const { return (mReverseFlags & (axis == 1 ? kReverseAxis1 : kReverseAxis2)) != 0; }
    uint8_t GetMap(int axis) const { return axis == 1 ? mAxis1Map : mAxis2Map; }
    bool IsLeftButtonRequired() const { return mbRequireLeftButton != 0; }

private:
    const char* mpNoun;
    float mSensitivity;
    uint8_t mReverseFlags;
    uint8_t mAxis1Map;
    uint8_t mAxis2Map;
    uint8_t mbRequireLeftButton = 0;
};

class CImplementsDispatchMethods;

// Script-method entries of a mouse controller T: a member taking the
// arguments, or one taking the mouse axis (1 or 2) first.
template <class T, int32_t (T::*Method)(const CValueList&)>
int32_t MouseMethod(CImplementsDispatchMethods* object, const CValueList& args)
{
    T* controller = dynamic_cast<T*>(object);
    return controller ? (controller->*Method)(args) : 0;
}

template <class T, int32_t (T::*Method)(int, const CValueList&), int Axis>
int32_t MouseAxisMethod(CImplementsDispatchMethods* object, const CValueList& args)
{
    T* controller = dynamic_cast<T*>(object);
    return controller ? (controller->*Method)(Axis, args) : 0;
}
