#pragma once
// CTargetTextField colours its text by the target's side: the ally colour
// when the target and the reference object are both Friendly or both
// Hostile, the opponent colour otherwise. The HUD page sets the reference
// (its craft) and calls UpdateTargetColor with each new target.
#include <cstdint>

#include "god/GameObjectHandle.h"
#include "hud/TextField.h"

class CGameObject;

class CTargetTextField : public CTextField {
public:
    static constexpr uint32_t kClassID = 16135;

    CTargetTextField();

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CTextField::IsKindOf(classID); }

    // "allycolor", "opponentcolor" (colour words, stored only), then the
    // text field's.
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;

    // Held by Net ID: a destroyed reference is no reference.
    void SetReferenceObject(CGameObject* object);
    CGameObject* GetReferenceObject() const { return mReference.Get(); }
    // Nothing without a target or a reference.
    void UpdateTargetColor(CGameObject* target);

    static CStaticNameSet msBuiltinNames;

private:
    CGameObjectHandle mReference;
    uint32_t mAllyColour = 0xFFFFFFFFu;
    uint32_t mOpponentColour = 0xFF000000u;
};
