#pragma once
// Animation clips and the resource that carries them ("Animation", "ani").
// A resource holds named clips (a time range, looping, auto-start) and
// tracks; a track addresses a node by name ("" is the node the resource is
// attached to, any other name the first descendant of that name) and keys
// positions and rotations at ascending times. Sampling interpolates
// positions linearly and rotations on the shorter arc, clamped to the key
// range.
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "geometry/math/Quaternion.h"
#include "geometry/math/Vector3.h"
#include "storage/Resource.h"
#include "storage/ResourceGenerator.h"

// One clip of a resource: a named time range in seconds.
struct CAnimation {
    std::string name;
    float start = 0.0f;
    float end = 0.0f;
    uint8_t looping = 0;
    uint8_t autoStart = 0;
};

// The keys of one node; positions and rotations either empty or one per time.
struct CAnimationTrack {
    std::string node;
    std::vector<float> times;
    std::vector<CVector3> positions;
    std::vector<CQuaternion> rotations;
};

class CAnimationRes : public CResource {
public:
    static constexpr uint16_t kResType = 0x0E01;

    uint16_t GetResTypeID() const override { return kResType; }
    void Unload() override;

    void AddAnimation(const CAnimation& clip) { mClips.push_back(clip); }
    void AddTrack(CAnimationTrack track) { mTracks.push_back(std::move(track)); }
    const std::vector<CAnimation>& GetAnimations() const { return mClips; }
    const std::vector<CAnimationTrack>& GetTracks() const { return mTracks; }
    // The clips' names in file order, appended to out.
    void GetAnimationNames(std::list<std::string>& out) const;
    // The first clip of that name; none when absent.
    const CAnimation* FindAnimation(const std::string& name) const;
    // The track of that node name; none when absent.
    const CAnimationTrack* FindTrack(const std::string& node) const;

    // The track at time t (clamped to its key range). Answers which parts the
    // track keys: bit 0 position, bit 1 rotation; the others are left as given.
    static uint8_t Sample(const CAnimationTrack& track, float t, CVector3& position, CQuaternion& rotation);

private:
    std::vector<CAnimation> mClips;
    std::vector<CAnimationTrack> mTracks;
};

class CAnimationGenerator : public CStdResGenerator<CAnimationRes> {
public:
    static constexpr uint32_t kClassID = 16031;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override {
        return classID == kClassID || CResourceGenerator::IsKindOf(classID);
    }
    const char* GetTypeName() const override { return "Animation"; }
    uint16_t GetResTypeID() const override { return CAnimationRes::kResType; }
    const char* GetExtension() const override { return "ani"; }
    int32_t ReadResource(CResourceManager* manager, CResource* resource, CStorage& item, CPackage* package,
                         uint8_t flag) override;
};
