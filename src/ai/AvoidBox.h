#pragma once
// CAvoidBox is an invisible box, the procedural box's extent in the
// object's own frame, that computer-controlled crafts detour around. It is
// listed with the AI task ("AITask") while it is in the game-object
// database. Face flags forbid passing it on a side (bit 0 top, 1 bottom,
// 2 right, 3 left, 4 front, 5 back); "wateravoid" and "airavoid" say which
// kinds of avoider heed it.
#include <cstdint>
#include <string>

#include "collision/ProceduralBox.h"

class CAvoidBox : public CProceduralBox {
public:
    static constexpr uint32_t kClassID = 16183;
    enum : uint8_t {
        kFaceTop = 0x01,
        kFaceBottom = 0x02,
        kFaceRight = 0x04,
        kFaceLeft = 0x08,
        kFaceFront = 0x10,
        kFaceBack = 0x20,
    };

    CAvoidBox();
    ~CAvoidBox() override = default;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CProceduralBox::IsKindOf(classID); }

    // The base's hook, then joins (leaves) the AI task's list when there is
    // an AI task.
    void OnAddedToDatabase() override;
    void OnRemovedFromDatabase() override;

    // "wateravoid", "airavoid" and the six face keys, as booleans; the rest
    // goes to the box.
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;

    // A bare world node in place of a model. 0; 1 without the node class.
    int32_t LoadDefaultModel() override;
    // Nothing is drawn.
    void RebuildMesh() override {}

    bool AvoidsTop() const { return (mFaceFlags & kFaceTop) != 0; }
    bool AvoidsBottom() const { return (mFaceFlags & kFaceBottom) != 0; }
    bool AvoidsRight() const { return (mFaceFlags & kFaceRight) != 0; }
    bool AvoidsLeft() const { return (mFaceFlags & kFaceLeft) != 0; }
    bool AvoidsFront() const { return (mFaceFlags & kFaceFront) != 0; }
    bool AvoidsBack() const { return (mFaceFlags & kFaceBack) != 0; }
    uint8_t GetFaceFlags() const { return mFaceFlags; }
    bool IsWaterAvoid() const { return mbWaterAvoid; }
    bool IsAirAvoid() const { return mbAirAvoid; }

private:
    uint8_t mFaceFlags = 0;
    bool mbWaterAvoid = true;
    bool mbAirAvoid = true;

    static CStaticNameSet msBuiltinNames;
};
