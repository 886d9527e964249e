#include "particles/script/ParticleAnimation.h"

#include <algorithm>

#include "particles/script/ParticleModelScript.h"
#include "platform/host/ShownText.h"

uint32_t ParticleNameHash(const std::string& name)
{
    uint32_t h = 0;
    for (char c : name) h = h * 5u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
    return h;
}

void CParticleAnimation::Unload()
{
    for (SParticleTrack* track : mTracks) delete track;
    std::vector<SParticleTrack*>().swap(mTracks);
}

int32_t CParticleAnimationGenerator::ReadResource(CResourceManager*, CResource* resource, CStorage& item, CPackage*,
                                                  uint8_t)
{
    auto* animation = dynamic_cast<CParticleAnimation*>(resource);
    if (!animation) return kResourceFailed;
    std::string text;
    if (int32_t result = ReadParticleScriptText(item, text); result != 0) return result;
    const std::string savedName = GetFileName();
    CParticleAnimation* saved = mpAnimation;
    SetFileName(resource->GetNameText());
    mpAnimation = animation;
    const bool parsed = Parse(text.c_str());
    SetFileName(savedName);
    mpAnimation = saved;
    if (!parsed) return kResourceFailed;
    for (const SParticleTrack* track : animation->mTracks)
        resource->AddSize(static_cast<uint32_t>(32 * track->keys.size()));
    return 0;
}

int32_t CParticleAnimationGenerator::HandleFirst(const char*& pos)
{
    const char* start = pos;
    const std::string first = ReadToken(pos);
    if (EqualsNoCase(first, "time")) {
        const std::string op = ReadToken(pos);
        if (op != "=") {
            Error("Unrecognized operator \"%s\".", host::CShownText(op).c_str());
            return kError;
        }
        mTime = ToFloat(ReadToken(pos));
        return kHandledNoEnd;
    }
    pos = start;
    std::string name = ReadToken(pos);
    ParseComponentMask(name, mKey.mask);
    mHash = ParticleNameHash(name);
    return kNotHandled;
}

int32_t CParticleAnimationGenerator::HandleSecond(const char*& pos)
{
    const std::string op = ReadToken(pos);
    if (op != "=") {
        Error("Unrecognized operator \"%s\".", host::CShownText(op).c_str());
        return kError;
    }
    return kNotHandled;
}

int32_t CParticleAnimationGenerator::HandleThird(const char*& pos)
{
    if (!ParseVector(pos, mKey.value)) {
        Error("Looking for a vector.");
        return kError;
    }
    return kNotHandled;
}

void CParticleAnimationGenerator::OnLineEnd()
{
    SParticleTrack* track = nullptr;
    for (SParticleTrack* t : mpAnimation->mTracks) {
        if (t->hash == mHash) {
            track = t;
            break;
        }
    }
    if (!track) {
        track = new SParticleTrack;
        track->hash = mHash;
        mpAnimation->mTracks.push_back(track);
    }
    mKey.time = mTime;
    track->keys.push_back(mKey);
}

void CParticleAnimationGenerator::OnEnd()
{
    // Keys of equal time keep their file order.
    for (SParticleTrack* track : mpAnimation->mTracks)
        std::stable_sort(track->keys.begin(), track->keys.end(),
                         [](const SParticleKey& a, const SParticleKey& b) { return a.time < b.time; });
}
