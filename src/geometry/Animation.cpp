#include "geometry/Animation.h"

#include <algorithm>

#include "geometry/GeometryReader.h"

void CAnimationRes::Unload() {
    mClips.clear();
    mTracks.clear();
}

void CAnimationRes::GetAnimationNames(std::list<std::string>& out) const {
    for (const CAnimation& clip : mClips) out.push_back(clip.name);
}

const CAnimation* CAnimationRes::FindAnimation(const std::string& name) const {
    for (const CAnimation& clip : mClips)
        if (clip.name == name) return &clip;
    return nullptr;
}

const CAnimationTrack* CAnimationRes::FindTrack(const std::string& node) const {
    for (const CAnimationTrack& track : mTracks)
        if (track.node == node) return &track;
    return nullptr;
}

uint8_t CAnimationRes::Sample(const CAnimationTrack& track, float t, CVector3& position, CQuaternion& rotation) {
    const std::vector<float>& times = track.times;
    if (times.empty()) return 0;
    // The key at or before t, and the weight towards the next one.
    size_t i = 0;
    float w = 0.0f;
    // A time that is not a number takes the first key: every comparison
    // with it fails, which would send the search past the last key.
    if (!(t > times.front())) {
        i = 0;
    } else if (t >= times.back()) {
        i = times.size() - 1;
    } else {
        i = size_t(std::upper_bound(times.begin(), times.end(), t) - times.begin()) - 1;
        const float span = times[i + 1] - times[i];
        w = span > 0.0f ? (t - times[i]) / span : 0.0f;
    }
    const size_t j = std::min(i + 1, times.size() - 1);
    uint8_t keyed = 0;
    if (track.positions.size() == times.size()) {
        position = track.positions[i] + (track.positions[j] - track.positions[i]) * w;
        keyed |= 1;
    }
    if (track.rotations.size() == times.size()) {
        rotation = CQuaternion::Slerp(track.rotations[i], track.rotations[j], w);
        keyed |= 2;
    }
    return keyed;
}

int32_t CAnimationGenerator::ReadResource(CResourceManager*, CResource* resource, CStorage& item, CPackage*,
                                          uint8_t) {
    auto* animation = dynamic_cast<CAnimationRes*>(resource);
    if (!animation) return kResourceFailed;
    return GeometryReader::ReadAnimationFile(item, *animation);
}
