#pragma once
// The action nodes, each adding one action to the enclosing condition:
// - "chainevent": a chain action whose required "events" nodes become
//   conditions registered under the enclosing condition's name, activated
//   when the chain first runs;
// - "doitem": plays the catalog item of its required "item" (trimmed and
//   lower-cased), spoken by the game object its optional "speaker" names
//   (kept as written);
// - "destroyevent": destroys the condition named by its required "event";
// - "scriptaction": the lines of its required "script" list, trimmed, without
//   empty lines and comment lines (those beginning with "/");
// - "setproperty": the one line "call <object>, updateprop, <property>,
//   <value>" from its three required fields, which sets a game object's
//   property.
#include <cstdint>
#include <string>
#include <vector>

#include "mission/filters/ConditionFilter.h"

// The class ID and keyword of one action node.
template <uint32_t ID, const char* Keyword>
class CKeywordActionFilter : public CActionFilter {
public:
    static constexpr uint32_t kClassID = ID;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CActionFilter::IsKindOf(classID); }
    void GetKeyword(std::string& keyword) const override { keyword = Keyword; }
};

namespace missionkeywords {
inline constexpr char kChainEvent[] = "chainevent";
inline constexpr char kDoItem[] = "doitem";
inline constexpr char kDestroyEvent[] = "destroyevent";
inline constexpr char kScriptAction[] = "scriptaction";
inline constexpr char kSetProperty[] = "setproperty";
}  // namespace missionkeywords

#define ZOV_HANDLE_NODE                                                                                           \
    int32_t HandleNode(CVrmlNode& node, CZOVObject* context, const std::string& objectName,                       \
                       CAbsGameObjectDB* database, std::vector<CVrmlNode*>& children, CZOVObject*& childContext,  \
                       CZOVObject* parent, CZOVObject*& childParent) override

class CChainEventActionFilter : public CKeywordActionFilter<19412, missionkeywords::kChainEvent> {
public:
    ZOV_HANDLE_NODE;
};
class CDoItemActionFilter : public CKeywordActionFilter<19415, missionkeywords::kDoItem> {
public:
    ZOV_HANDLE_NODE;
};
class CDestroyEventFilter : public CKeywordActionFilter<19409, missionkeywords::kDestroyEvent> {
public:
    ZOV_HANDLE_NODE;
};
class CScriptActionFilter : public CKeywordActionFilter<19405, missionkeywords::kScriptAction> {
public:
    ZOV_HANDLE_NODE;
};
class CSetPropertyFilter : public CKeywordActionFilter<19413, missionkeywords::kSetProperty> {
public:
    ZOV_HANDLE_NODE;
};

#undef ZOV_HANDLE_NODE
