#pragma once
// Keeps its actor (the primary) at a fixed offset from a second actor, the
// focus: every frame the primary is put at the focus's position plus the
// offset, in world axes or in the focus's own axes, and may take the
// focus's orientation. Binding the role "focus" while a primary is bound
// takes the offset from where the two stand. The focus is not owned: it is
// forgotten when its binding goes (Unbind, and Cleanup, which the
// controller manager runs on every deactivation, also when a bound actor
// is destroyed), so a destroyed focus is never read. The application owns
// one ("_Glue"); "AttachActor" binds it.
#include <cstdint>
#include <string>

#include "geometry/math/Vector3.h"
#include "god/BindableController.h"

class CGlueCtrl : public CBindableController {
public:
    static constexpr uint32_t kClassID = 21020;
    static constexpr uint32_t kCaps = kCapsFrameUpdate;

    CGlueCtrl() = default;
    ~CGlueCtrl() override = default;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CBindableController::IsKindOf(classID);
    }

    void Cleanup() override;
    // "SetOffsetVector", "ShareOrientation", "SetLocal", then the input
    // controller's.
    int32_t RegisterDispatchMethods() override;
    int32_t UnregisterDispatchMethods() override;
    // The times are not used.
    int32_t Update(float realMs, float gameMs) override;
    uint32_t GetCaps() override { return kCaps; }
    uint32_t GetInputEventMask() override { return kCaps & 0x3FF; }
    int32_t Bind(const std::string& roleName, CActor* actor) override;
    int32_t Unbind(const std::string& roleName) override;

    // --- Script methods (all answer 0) ---
    int32_t SetOffsetVector(const CValueList& args);
    int32_t ShareOrientation(const CValueList& args);
    int32_t SetLocal(const CValueList& args);

    CActor* GetFocus() const { return mpFocus; }
    const CVector3& GetOffset() const { return mOffset; }
    bool IsSharingOrientation() const { return mbShareOrientation != 0; }
    bool IsLocal() const { return mbLocal != 0; }

private:
    CVector3 mOffset;
    CActor* mpFocus = nullptr;
    uint8_t mbShareOrientation = 0;
    uint8_t mbLocal = 0;
};
