#pragma once
// The "brain" node: the top of an AI definition file and the brain of one
// AI craft. It names the brain (the caller's context name, else "name"),
// queues its meta-behaviours, behaviours, thinkers, transitions and movers
// in that order, reads the firing range and the weapon-group selector,
// gives the brain to the AI task and enters it in the database, before any
// of its nested nodes is processed.
#include <cstdint>
#include <string>
#include <vector>

#include "storage/VrmlFilter.h"

class CBrain;
class CGameObject;

class CBrainFilter : public CVrmlFilter {
public:
    static constexpr uint32_t kClassID = 20100;
    // A brain with transitions but no "thinkers" field.
    static constexpr int32_t kTransitionsWithoutThinkers = 16000;

    ~CBrainFilter() override = default;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CVrmlFilter::IsKindOf(classID); }

    // 0; 1 without a name, or when the database refuses the brain (its
    // name taken), which is then destroyed; 16000 for transitions without
    // "thinkers"; 100 when no brain can be made.
    int32_t HandleNode(CVrmlNode& node, CZOVObject* context, const std::string& objectName,
                       CAbsGameObjectDB* database, std::vector<CVrmlNode*>& children, CZOVObject*& childContext,
                       CZOVObject* parent, CZOVObject*& childParent) override;
    void GetKeyword(std::string& keyword) const override { keyword = "brain"; }

    // Shared with the sub-brain node:
    // The object name: the context name when there is one, else "name",
    // trimmed and lower-cased; empty when neither gives one.
    static std::string ReadBrainName(CVrmlNode& node, const std::string& objectName);
    // The parent a brain node enters the database under: the enclosing
    // node's object, else (at the top) the caller's object when it is a
    // game object.
    static CGameObject* ParentObject(CZOVObject* context, CZOVObject* parent);
    // "weaponnumber": the decimal integer at the start of its text (after
    // blanks and a sign), or a number written bare; 0 without one. As the
    // unsigned 32-bit text the selector ends with (-1 gives 4294967295).
    static std::string ReadWeaponNumber(CVrmlNode& node);
    // "firingRange" into the brain state: the range and its square.
    static void ReadFiringRange(CVrmlNode& node, CBrain& brain);
};
