#pragma once
// The compound condition nodes and the proxy node:
// - "onandevent", "onorevent", "onsequentialandevent": the nodes of the
//   optional "events" list become the sub-conditions, in list order;
// - "onnotevent": the "event" node, or without it the first node of
//   "events", becomes the negated sub-condition;
// - "oneventproxy": stands for the condition named by its required "event"
//   text (trimmed, lower-cased).
#include <cstdint>
#include <string>
#include <vector>

#include "mission/AndCondition.h"
#include "mission/OrCondition.h"
#include "mission/SequentialAndCondition.h"
#include "mission/filters/ConditionFilter.h"

// The three nodes whose "events" list is all sub-conditions.
template <class Condition, uint32_t ID, const char* Keyword>
class CListCompoundFilter : public CConditionFilter {
public:
    static constexpr uint32_t kClassID = ID;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CConditionFilter::IsKindOf(classID);
    }
    void GetKeyword(std::string& keyword) const override { keyword = Keyword; }
    int32_t HandleNode(CVrmlNode& node, CZOVObject*, const std::string&, CAbsGameObjectDB*,
                       std::vector<CVrmlNode*>& children, CZOVObject*& childContext, CZOVObject* parent,
                       CZOVObject*& childParent) override
    {
        return BuildCondition(new Condition, node, children, childContext, parent, childParent,
                              [&](CMissionCondition&) {
                                  if (const CVrmlField* events = OptionalField(node, "events", kVrmlFieldNode))
                                      AppendNodes(*events, children);
                                  return true;
                              });
    }
};

namespace missionkeywords {
inline constexpr char kAnd[] = "onandevent";
inline constexpr char kOr[] = "onorevent";
inline constexpr char kSequentialAnd[] = "onsequentialandevent";
}  // namespace missionkeywords

class CAndConditionFilter : public CListCompoundFilter<CAndCondition, 19309, missionkeywords::kAnd> {};
class COrConditionFilter : public CListCompoundFilter<COrCondition, 19310, missionkeywords::kOr> {};
class CSequentialAndConditionFilter
    : public CListCompoundFilter<CSequentialAndCondition, 19349, missionkeywords::kSequentialAnd> {};

class CNotConditionFilter : public CConditionFilter {
public:
    static constexpr uint32_t kClassID = 19318;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CConditionFilter::IsKindOf(classID);
    }
    void GetKeyword(std::string& keyword) const override { keyword = "onnotevent"; }
    int32_t HandleNode(CVrmlNode& node, CZOVObject* context, const std::string& objectName,
                       CAbsGameObjectDB* database, std::vector<CVrmlNode*>& children, CZOVObject*& childContext,
                       CZOVObject* parent, CZOVObject*& childParent) override;
};

class COnEventProxyFilter : public CConditionFilter {
public:
    static constexpr uint32_t kClassID = 19313;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CConditionFilter::IsKindOf(classID);
    }
    void GetKeyword(std::string& keyword) const override { keyword = "oneventproxy"; }
    int32_t HandleNode(CVrmlNode& node, CZOVObject* context, const std::string& objectName,
                       CAbsGameObjectDB* database, std::vector<CVrmlNode*>& children, CZOVObject*& childContext,
                       CZOVObject* parent, CZOVObject*& childParent) override;
};
