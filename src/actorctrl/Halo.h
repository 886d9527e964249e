#pragma once
// A glow sprite in the world (the shine round a light, a sun): it fades in
// while the viewer can see the spot it marks and out while something lies
// between, separately for each viewport, and can draw over everything
// ("drawinfront"), shrink with its brightness ("scale") and turn with the
// camera ("rotate"). The line-of-sight test, the costly part, runs on every
// "frameskip"-th draw, staggered between halos. A halo under an infinitely
// far scene graph (the environment) moves under the final graph and is
// tested at a point 100000 units along its direction. The halo controller
// calls Draw once per halo and viewport.
#include <cstdint>
#include <string>
#include <vector>

#include "core/NamedObjectCache.h"
#include "geometry/math/Vector3.h"
#include "god/Actor.h"

class CCameraView;
class CCollisionTask;
class CAbs3DEngine;

class CHalo : public CActor {
public:
    static constexpr uint32_t kClassID = 16073;
    static constexpr float kFarDistance = 100000.0f;
    // Viewports beyond these are not drawn by the engine.
    static constexpr uint32_t kMaxViews = 8;

    struct SView {
        bool bVisible = false;
        float fAlpha = 1.0f;
    };

    CHalo();
    ~CHalo() override = default;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CActor::IsKindOf(classID); }

    // Applies the draw-in-front setting to the node tree.
    void OnAddedToDatabase() override;

    // "fadetime", "drawinfront", "scale", "rotate", "frameskip" (0 is kept
    // as 1); a "fadetime" that is not a finite number is ignored.
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;
    static void AddBuiltinPropertyNames(CPropertyNameSet& names);

    // One viewport's update: the visibility test when due (`ignored` never
    // hides the halo), the fade by the frame time in seconds, the opacity,
    // the scale and the turn.
    void Draw(const CCameraView& view, CGameObject* ignored, uint32_t viewport, float frameSeconds);
    // Whether the halo lies in an infinitely far scene graph; worked out
    // once (and the node moved under the final graph's root).
    bool IsInfinite();
    CVector3 GetHaloPosition();
    // Depth testing of every material under the node follows the setting.
    void ApplyDrawInFront(CSGNode* node);

    const std::vector<SView>& GetViews() const { return mViews; }
    int32_t GetLastOpacity() const { return miLastOpacity; }
    uint32_t GetFrame() const { return mulFrame; }
    uint32_t GetFrameSkip() const { return mulFrameSkip; }
    float GetFadeTime() const { return mfFadeTime; }
    const CVector3& GetFarPoint() const { return mvFarPoint; }

private:
    std::vector<SView> mViews;
    int32_t miLastOpacity = -1;
    bool mbInfiniteKnown = false;
    bool mbInfinite = false;
    CVector3 mvFarPoint;
    float mfFadeTime = 0.5f;
    bool mbDrawInFront = true;
    bool mbScale = false;
    bool mbRotate = false;
    uint32_t mulFrame = 0;
    uint32_t mulFrameSkip = 3;

    static inline uint32_t msInstances = 0;
    static inline CNamedObjectCache<CCollisionTask> msCollisionTask{"CollisionTask"};
    static inline CNamedObjectCache<CAbs3DEngine> msEngine{"3DEngine"};
    static CStaticNameSet msBuiltinNames;
};
