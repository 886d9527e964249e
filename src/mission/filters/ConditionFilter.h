#pragma once
// The base of the mission files' condition nodes ("on..." keywords). A
// condition node builds one runtime condition: its common fields first
// (name, enabled, delay, repeats, numplayervalidity, executeinterval,
// executepercentage), then the kind's own fields, then its registration
// with the mission manager (top-level, or under the enclosing condition or
// chain, named "<parent>\<own name>"), and its "actions" nodes become
// children that receive it as their parent.
//
// Mission files are outside input. A common field, or an optional field of
// the kind, that holds values of another kind than the one read (a number in
// "enabled", a text in "repeats", an empty list) is taken as absent, with one
// warning naming the keyword and the field: a condition node never fails on
// them. A required field that is missing or of another kind rejects the node
// with one error: nothing is built, and the node answers 2 so that its nested
// nodes are skipped and the rest of the file loads. A condition built while
// no mission manager is registered is deleted, and its node answers 2.
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "core/Utilities.h"
#include "mission/MissionCondition.h"
#include "storage/VrmlField.h"
#include "storage/VrmlFilter.h"

class CVrmlField;

class CConditionFilter : public CVrmlFilter {
public:
    static constexpr uint32_t kClassID = 19311;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CVrmlFilter::IsKindOf(classID); }

    // The common fields into the condition, each taken as absent when it
    // holds values of another kind: the name trimmed and lower-cased, the
    // delay 0.0 when absent.
    void ReadCommonFields(CMissionCondition& condition, CVrmlNode& node) const;
    // Registers the condition and attaches it to a parent condition or chain
    // (prefixing its name with the parent's and a backslash), or activates it
    // top-level. 0; 1 when no mission manager is registered (the condition
    // is left to the caller then).
    int32_t RegisterCondition(CMissionCondition* condition, CZOVObject* parent) const;
    // Appends the nodes of "actions" to the child list, in order.
    void ReadActions(CVrmlNode& node, std::vector<CVrmlNode*>& children) const;

    // Numbers to the integers the fields store: truncated toward zero,
    // negatives (and not-a-number) giving 0, 2^32 or more 4294967295.
    static uint32_t ToUnsigned(float value);

protected:
    // The steps every condition node shares, around the kind's own fields
    // (readOwnFields appends sub-condition nodes, or answers false after
    // reporting a bad required field: the condition is then deleted and the
    // node answers 2).
    template <class ReadOwn>
    int32_t BuildCondition(CMissionCondition* condition, CVrmlNode& node, std::vector<CVrmlNode*>& children,
                           CZOVObject*& childContext, CZOVObject* parent, CZOVObject*& childParent,
                           ReadOwn&& readOwnFields) const
    {
        childContext = nullptr;
        childParent = nullptr;
        ReadCommonFields(*condition, node);
        const size_t before = children.size();
        // readOwnFields answers true or false, or a result: 0 goes on, any
        // other is the node's answer after the condition is deleted.
        const auto own = readOwnFields(*condition);
        int32_t failure = 0;
        if constexpr (std::is_same_v<std::remove_const_t<decltype(own)>, bool>)
            failure = own ? 0 : 2;
        else
            failure = own;
        if (failure == 0 && RegisterCondition(condition, parent) != 0) failure = 2;
        if (failure != 0) {
            children.resize(before);
            delete condition;
            return failure;
        }
        childParent = condition;
        ReadActions(node, children);
        return 0;
    }

    // The field when it is there and of the kind (with at least one value);
    // null when absent, or of another kind with a warning naming the keyword
    // and the field.
    const CVrmlField* OptionalField(CVrmlNode& node, const char* name, uint8_t kind) const;
    // The same for a required field: missing or of another kind is reported
    // as an error and gives null.
    const CVrmlField* RequiredField(CVrmlNode& node, const char* name, uint8_t kind) const;
    // Appends every nested node of the field.
    static void AppendNodes(const CVrmlField& field, std::vector<CVrmlNode*>& children);

    // How ReadNameList takes each value of a text list.
    enum ENameList : uint8_t {
        kNamesAsWritten = 0,
        kNamesNormalized = 1,  // trimmed and lower-cased
        kNamesAnyPlayer = 2,   // "_anyplayer" stands for "_player", "_player2" ... up to the player count
    };
    // Every value of the string field, in order, through add(name).
    template <class Add>
    static void ReadNameList(const CVrmlField& field, uint8_t how, Add&& add)
    {
        for (const std::string& value : field.GetStrings()) {
            const std::string name = (how & kNamesNormalized) ? NormalizedKey(value) : value;
            if ((how & kNamesAnyPlayer) && name == "_anyplayer") {
                const uint32_t players = GetPlayerCount();
                for (uint32_t player = 0; player < players; ++player)
                    add(player == 0 ? std::string("_player") : "_player" + std::to_string(player + 1));
            } else {
                add(name);
            }
        }
    }
    // The players of "MissionPlayerInfo"; one without it.
    static uint32_t GetPlayerCount();
    // The required text list through add; false after reporting it bad.
    template <class Add>
    bool RequiredNames(CVrmlNode& node, const char* name, uint8_t how, Add&& add) const
    {
        const CVrmlField* field = RequiredField(node, name, kVrmlFieldString);
        if (!field) return false;
        ReadNameList(*field, how, add);
        return true;
    }
    // The optional number's first value, or the value for absent.
    float OptionalNumber(CVrmlNode& node, const char* name, float absent) const;
};

// The base of the action nodes, which sit in a condition's "actions" list
// and add one action to it. An action node whose parent is not a condition
// (a top-level one, one inside a command node or in a chain's "events") is
// ignored with one error line, as is one missing a required field; both
// answer 2.
class CActionFilter : public CVrmlFilter {
public:
    static constexpr uint32_t kClassID = 19408;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CVrmlFilter::IsKindOf(classID); }

    // The parent as a condition, or null.
    static CMissionCondition* GetParentCondition(CZOVObject* parent);

protected:
    // The parent condition, or null after reporting that there is none.
    CMissionCondition* RequireParentCondition(CZOVObject* parent) const;
    // The field's first string when it is there and holds strings; else the
    // error line and false.
    bool RequiredString(CVrmlNode& node, const char* name, std::string& out) const;
    const CVrmlField* RequiredField(CVrmlNode& node, const char* name, uint8_t kind) const;
    // An optional field: null when absent, or of another kind with a warning.
    const CVrmlField* OptionalField(CVrmlNode& node, const char* name, uint8_t kind) const;
};
