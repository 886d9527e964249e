#include "geometry/AnimationCtrl.h"

#include <cmath>

#include "core/ClassManager.h"
#include "core/Log.h"
#include "engine3d/WorldNode.h"
#include "geometry/Animation.h"
#include "geometry/math/Matrix3.h"
#include "geometry/ResourceRefs.h"
#include "god/Actor.h"
#include "motion/BannerManager.h"

namespace {
CWorldNode* ActorNode(CActor* actor) {
    CSGNode* node = actor ? actor->GetNode() : nullptr;
    return node && node->IsKindOf(CWorldNode::kClassID) ? static_cast<CWorldNode*>(node) : nullptr;
}

bool IsBanner(CGameObject* object) {
    while (object && object->GetParent()) object = object->GetParent();
    return object && object->GetClassID() == CBannerManager::kBannerClassID;
}

CActor* FindActor(const CGameObjectHandle& handle) {
    CGameObject* object = handle.Get();
    return object && object->IsKindOf(CActor::kClassID) ? static_cast<CActor*>(object) : nullptr;
}

CQuaternion LocalRotation(const CWorldNode& node) {
    CQuaternion q;
    CMatrix3::ToQuaternion(q, node.GetLocalRotation());
    return q;
}
} // namespace

CAnimationCtrl::SClip::~SClip() {
    for (STarget& target : targets)
        if (target.node) target.node->Release();
    GiveBack(resource);
}

CAnimationCtrl::CAnimationCtrl() : CAnimationSource(false) {}

CAnimationCtrl::~CAnimationCtrl() = default;

void CAnimationCtrl::Send(uint8_t kind, const CAnimation* animation, CGameObject* actor) {
    CAnimationEvent event;
    event.kind = kind;
    event.animation = animation;
    event.actor = actor;
    CAnimationSource::SendEvent(event);
}

std::unique_ptr<CAnimationCtrl::SClip> CAnimationCtrl::Take(uint32_t serial) {
    for (auto it = mClips.begin(); it != mClips.end(); ++it) {
        if ((*it)->serial != serial) continue;
        std::unique_ptr<SClip> clip = std::move(*it);
        mClips.erase(it);
        return clip;
    }
    return nullptr;
}

void CAnimationCtrl::CollectActors(CActor* actor, bool recursive, std::vector<CActor*>& out) {
    out.push_back(actor);
    if (!recursive || !actor->GetChildren()) return;
    for (CGameObject* child : *actor->GetChildren())
        if (child->IsKindOf(CActor::kClassID)) CollectActors(static_cast<CActor*>(child), true, out);
}

int32_t CAnimationCtrl::StartClip(CActor* actor, const std::string& name, bool backwards, bool relative,
                                  bool realTime, bool required) {
    CWorldNode* node = ActorNode(actor);
    CAnimationRes* resource = node ? node->GetAnimation() : nullptr;
    const CAnimation* animation = resource ? resource->FindAnimation(name) : nullptr;
    if (!animation) return required ? 1 : 0;
    // A restart replaces the running copy of the clip without events.
    for (size_t i = 0; i < mClips.size(); ++i)
        if (mClips[i]->actor.Refers(actor) && mClips[i]->animation->name == name) {
            Take(mClips[i]->serial);
            break;
        }
    auto clip = std::make_unique<SClip>();
    clip->serial = mNextSerial++;
    clip->actor = CGameObjectHandle(actor);
    HoldResource(resource);
    clip->resource = resource;
    clip->animation = animation;
    clip->backwards = backwards;
    clip->relative = relative;
    clip->realTime = realTime;
    clip->time = backwards ? animation->end : animation->start;
    for (const CAnimationTrack& track : resource->GetTracks()) {
        CSGNode* target = track.node.empty() ? node : node->FindNode(track.node);
        if (!target || !target->IsKindOf(CWorldNode::kClassID)) continue;
        STarget t;
        t.track = &track;
        t.node = static_cast<CWorldNode*>(target);
        t.node->AddRef();
        t.basePosition = CVector3::FromArray(t.node->GetLocalPosition());
        t.baseRotation = LocalRotation(*t.node);
        t.startPosition = t.basePosition;
        t.startRotation = t.baseRotation;
        CAnimationRes::Sample(track, clip->time, t.startPosition, t.startRotation);
        clip->targets.push_back(t);
    }
    SClip& running = *clip;
    mClips.push_back(std::move(clip));
    Apply(running);
    HoldResource(resource); // a handler may stop the clip while it looks at the record
    Send(CAnimationEvent::kStarted, animation, actor);
    GiveBack(resource);
    return 0;
}

int32_t CAnimationCtrl::AnimateActor(CActor* actor, const std::string& name, bool backwards, bool recursive,
                                     bool relative, bool realTime) {
    if (!actor) return 1;
    std::vector<CActor*> actors;
    CollectActors(actor, recursive, actors);
    const int32_t result = StartClip(actor, name, backwards, relative, realTime, true);
    if (result != 0) return result;
    for (size_t i = 1; i < actors.size(); ++i) StartClip(actors[i], name, backwards, relative, false, false);
    return 0;
}

void CAnimationCtrl::Apply(SClip& clip) {
    for (STarget& t : clip.targets) {
        CVector3 position = t.basePosition;
        CQuaternion rotation = t.baseRotation;
        const uint8_t keyed = CAnimationRes::Sample(*t.track, clip.time, position, rotation);
        if (clip.relative) {
            if (keyed & 1) position = t.basePosition + (position - t.startPosition);
            if (keyed & 2)
                rotation = CQuaternion::Normalize(CQuaternion::Multiply(
                    CQuaternion::Multiply(CQuaternion::Conjugate(t.startRotation), rotation), t.baseRotation));
        }
        if (keyed & 1) t.node->SetLocalPosition(position);
        if (keyed & 2) {
            CMatrix3 m;
            CMatrix3::FromQuaternion(m, rotation);
            t.node->SetLocalRotation(m);
        }
    }
}

int32_t CAnimationCtrl::Update(float realMs, float gameMs) {
    // Serials first: handlers called below may start or stop clips.
    std::vector<uint32_t> serials;
    for (const auto& clip : mClips) serials.push_back(clip->serial);
    for (uint32_t serial : serials) {
        SClip* clip = nullptr;
        for (const auto& c : mClips)
            if (c->serial == serial) clip = c.get();
        if (!clip || clip->paused) continue;
        CActor* actor = FindActor(clip->actor);
        if (!actor) {
            Take(serial); // the actor is gone: its clip ends without a word
            continue;
        }
        float ms = clip->realTime || mCinematic ? realMs : gameMs;
        // Banners run on the banner manager's time scale.
        if (IsBanner(actor))
            if (CBannerManager* banners = FindNamedObject<CBannerManager>("BannerMgr")) ms *= banners->GetTimeScale();
        const CAnimation& a = *clip->animation;
        const float length = a.end - a.start;
        clip->time += (clip->backwards ? -ms : ms) / 1000.0f;
        const bool past = clip->backwards ? clip->time <= a.start : clip->time >= a.end;
        if (past && a.looping && length > 0.0f) {
            const float over = std::fmod(clip->backwards ? a.start - clip->time : clip->time - a.end, length);
            clip->time = clip->backwards ? a.end - over : a.start + over;
        } else if (past) {
            clip->time = clip->backwards ? a.start : a.end;
            Apply(*clip);
            std::unique_ptr<SClip> ended = Take(serial); // holds the resource across the send
            Send(CAnimationEvent::kEnded, ended->animation, actor);
            continue;
        }
        Apply(*clip);
    }
    return 0;
}

void CAnimationCtrl::RemoveAnimation(CActor* actor, bool recursive, uint8_t option) {
    if (!actor) return;
    std::vector<CActor*> actors;
    CollectActors(actor, recursive, actors);
    for (CActor* a : actors) {
        std::vector<uint32_t> serials;
        for (const auto& clip : mClips)
            if (clip->actor.Refers(a)) serials.push_back(clip->serial);
        for (uint32_t serial : serials) {
            std::unique_ptr<SClip> clip = Take(serial);
            if (clip && option == 1) Send(CAnimationEvent::kEnded, clip->animation, a);
        }
    }
}

void CAnimationCtrl::SetPaused(CActor* actor, bool recursive, bool paused) {
    if (!actor) return;
    std::vector<CActor*> actors;
    CollectActors(actor, recursive, actors);
    for (CActor* a : actors) {
        std::vector<uint32_t> serials;
        for (const auto& clip : mClips)
            if (clip->actor.Refers(a) && clip->paused != paused) serials.push_back(clip->serial);
        // A handler may have stopped or changed the next clip: each is found again.
        for (uint32_t serial : serials)
            for (const auto& clip : mClips)
                if (clip->serial == serial && clip->paused != paused) {
                    clip->paused = paused;
                    CAnimationRes* resource = clip->resource;
                    HoldResource(resource); // kept while handlers look at the record
                    Send(paused ? CAnimationEvent::kPaused : CAnimationEvent::kUnpaused, clip->animation, a);
                    GiveBack(resource);
                    break;
                }
    }
}

void CAnimationCtrl::PauseAnimation(CActor* actor, bool recursive) { SetPaused(actor, recursive, true); }

void CAnimationCtrl::UnpauseAnimation(CActor* actor, bool recursive) { SetPaused(actor, recursive, false); }

void CAnimationCtrl::ShowAnimations(CActor* actor) {
    std::vector<uint32_t> shown;
    for (const auto& clip : mClips) {
        if (actor && !clip->actor.Refers(actor)) continue;
        bool done = false;
        const uint32_t id = clip->actor.GetNetID();
        for (uint32_t seen : shown) done |= seen == id;
        if (done) continue;
        shown.push_back(id);
        CActor* owner = FindActor(clip->actor);
        Log(kLogInfo, "Actor %s:", owner ? owner->GetName().c_str() : "?");
        for (const auto& c : mClips) {
            if (c->actor.GetNetID() != id) continue;
            const CAnimation& a = *c->animation;
            Log(kLogInfo, "  %s (%.2f of %.2f)%s", a.name.c_str(), double(c->time - a.start), double(a.end - a.start),
                c->paused ? ", paused" : "");
        }
    }
}

bool CAnimationCtrl::GetAnimationStartPose(CActor* actor, const std::string& name, CVector3& position,
                                           CQuaternion& rotation) {
    CWorldNode* node = ActorNode(actor);
    CAnimationRes* resource = node ? node->GetAnimation() : nullptr;
    const CAnimation* animation = resource ? resource->FindAnimation(name) : nullptr;
    if (!animation) return false;
    position = CVector3();
    rotation = CQuaternion();
    if (const CAnimationTrack* root = resource->FindTrack(""))
        CAnimationRes::Sample(*root, animation->start, position, rotation);
    return true;
}

bool CAnimationCtrl::HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource*) {
    if (!event.pObject || !event.pObject->IsKindOf(CActor::kClassID)) return true;
    auto* actor = static_cast<CActor*>(event.pObject);
    if (event.ucKind == CGOBLifecycleEvent::kDestroyed) {
        std::vector<uint32_t> serials;
        for (const auto& clip : mClips)
            if (clip->actor.Refers(actor)) serials.push_back(clip->serial);
        for (uint32_t serial : serials) Take(serial);
    } else if (event.ucKind == CGOBLifecycleEvent::kAdded) {
        CWorldNode* node = ActorNode(actor);
        CAnimationRes* resource = node ? node->GetAnimation() : nullptr;
        if (!resource) return true;
        HoldResource(resource); // a handler of the start may drop the node's
        std::vector<std::string> names;
        for (const CAnimation& a : resource->GetAnimations())
            if (a.autoStart) names.push_back(a.name);
        for (const std::string& name : names) StartClip(actor, name, false, true, false, false);
        GiveBack(resource);
    }
    return true;
}
