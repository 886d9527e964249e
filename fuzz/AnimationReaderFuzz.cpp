// Animation files come from outside: any bytes must be read into a whole
// resource or refused with 1, without a crash, a leak or undefined
// behaviour. What is read is sampled across and beyond its key range (every
// sample must be finite) and written back out; the text written must read
// back to the same clips and key times (rotations are normalised again on
// reading, so their last digit may move).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "geometry/Animation.h"
#include "geometry/GeometryReader.h"
#include "geometry/GeometryWriter.h"
#include "storage/MemoryStore.h"

namespace animationreaderfuzz {

namespace {
int32_t Read(const void* data, size_t size, CAnimationRes& animation) {
    CMemoryStore item;
    item.Open();
    item.Write(data, static_cast<uint32_t>(size));
    item.SeekToStart();
    return GeometryReader::ReadAnimationFile(item, animation);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        SetLogEcho(0);
        RegisterStaticClasses();
        return true;
    }();
    (void)ready;
    if (size > (1u << 20)) return 0;
    CAnimationRes animation;
    if (Read(data, size, animation) != 0) return 0;
    for (const CAnimationTrack& track : animation.GetTracks()) {
        if (track.times.empty()) continue;
        const float first = track.times.front(), last = track.times.back();
        for (int i = -2; i <= 18; ++i) {
            CVector3 p;
            CQuaternion q;
            CAnimationRes::Sample(track, first + (last - first) * float(i) / 16.0f, p, q);
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) || !std::isfinite(q.w) ||
                !std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z))
                std::abort();
        }
    }
    const std::string text = AnimationWriter::Write(animation);
    CAnimationRes again;
    if (Read(text.data(), text.size(), again) != 0 || again.GetAnimations().size() != animation.GetAnimations().size() ||
        again.GetTracks().size() != animation.GetTracks().size())
        std::abort();
    for (size_t i = 0; i < again.GetTracks().size(); ++i)
        if (again.GetTracks()[i].times != animation.GetTracks()[i].times) std::abort();
    return 0;
}

}  // namespace animationreaderfuzz
