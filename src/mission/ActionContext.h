#pragma once
// The script variables a condition hands to its actions for one execution
// (for example the actor that caused it). Apply sets them as global
// variables, keeping the values they overwrite; Restore removes them and
// puts the overwritten values back. Reference counted: the condition that
// builds it and the script action that receives it each hold a reference.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/ReferenceCount.h"
#include "core/Value.h"

class CActionContext : public CReferenceCount {
public:
    using SEntry = std::pair<std::string, CValue>;

    CActionContext() = default;
    ~CActionContext() override = default;

    // Replaces or adds the variable's value to set.
    void SetValue(const std::string& name, const CValue& value);
    // The same for a text value, without a value made for it.
    void SetText(std::string_view name, std::string_view text);
    // 0, or the script engine's result that stopped the walk (1 without an
    // engine).
    int32_t Apply();
    int32_t Restore();
    // Forgets the values and the saved ones, as a new context; their storage
    // stays for the next use.
    void Clear()
    {
        mValueCount = 0;
        mSavedCount = 0;
    }

    // Room for that many variables (and as many saved values).
    void Reserve(size_t variables);

    // One entry per name, in the order the names were first set.
    std::span<const SEntry> GetValues() const { return {mValues.data(), mValueCount}; }

private:
    // The entry of the name among the first `count`, else a new one at the
    // end, reusing a slot (and its text buffers) left by an earlier use.
    static SEntry& Slot(std::vector<SEntry>& entries, size_t& count, std::string_view name);

    // Slots past the counts are spares kept from earlier uses: a context is
    // used again and again (a firing's context comes from a kept few), and
    // a fresh node or text per variable per firing is what this avoids.
    std::vector<SEntry> mValues;
    size_t mValueCount = 0;
    std::vector<SEntry> mSaved;
    size_t mSavedCount = 0;
};

class CMissionAction;

// What a firing condition hands its actions: a context holding the named
// texts, as if new, goes down the list, in order, until an action does not
// take it (answers 0). The contexts are kept per thread and used again once
// no action holds one; a firing inside another's lines takes another.
// Makes this thread's first contexts (a firing and one nested in its
// lines) ahead of play.
void PrepareActionContexts();
void HandActionContext(const std::vector<CMissionAction*>& actions,
                       std::initializer_list<std::pair<const char*, std::string_view>> values);
