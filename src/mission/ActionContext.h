#pragma once
// The script variables a condition hands to its actions for one execution
// (for example the actor that caused it). Apply sets them as global
// variables, keeping the values they overwrite; Restore removes them and
// puts the overwritten values back. Reference counted: the condition that
// builds it and the script action that receives it each hold a reference.
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/ReferenceCount.h"
#include "core/Value.h"

class CActionContext : public CReferenceCount {
public:
    CActionContext() = default;
    ~CActionContext() override = default;

    // Replaces or adds the variable's value to set.
    void SetValue(const std::string& name, const CValue& value);
    // 0, or the script engine's result that stopped the walk (1 without an
    // engine).
    int32_t Apply();
    int32_t Restore();

    const std::map<std::string, CValue>& GetValues() const { return mValues; }

private:
    std::map<std::string, CValue> mValues;
    std::map<std::string, CValue> mSaved;
};

class CMissionAction;

// What a firing condition hands its actions: a fresh context holding the
// named texts goes down the list, in order, until an action does not take
// it (answers 0); it is deleted unless an action kept a reference.
void HandActionContext(const std::vector<CMissionAction*>& actions,
                       std::initializer_list<std::pair<const char*, std::string>> values);
