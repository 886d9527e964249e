#include "particles/script/ParticlePlayer.h"

#include <algorithm>

#include "particles/script/ParticleAnimation.h"

void CParticlePlayer::Bind()
{
    mBindings.clear();
    if (!mpAnimation || !mpScript) return;
    for (const SParticleTrack* track : mpAnimation->mTracks) {
        SBinding binding;
        for (size_t i = 0; i < mpScript->mSingleNames.size(); ++i) {
            if (mpScript->mSingleIsProperty[i] && ParticleNameHash(mpScript->mSingleNames[i]) == track->hash) {
                binding.single = static_cast<int32_t>(i);
                break;
            }
        }
        mBindings.push_back(binding);
    }
}

void CParticlePlayer::Rewind()
{
    mulFlags &= ~kPlaying;
    mfTime = 0.0f;
    for (SBinding& binding : mBindings) binding.key = -1;
}

void CParticlePlayer::Update(float seconds)
{
    if (!mpAnimation || !mpScript || !mpTarget || !(mulFlags & kPlaying)) return;
    mfTime += seconds;
    const size_t tracks = std::min(mBindings.size(), mpAnimation->mTracks.size());
    for (size_t i = 0; i < tracks; ++i) {
        SBinding& binding = mBindings[i];
        // A binding beyond the model's singles (a script changed since it
        // was bound) writes nothing.
        if (binding.single < 0 || static_cast<size_t>(binding.single) >= mpTarget->size()) continue;
        const std::vector<SParticleKey>& keys = mpAnimation->mTracks[i]->keys;
        const int32_t n = static_cast<int32_t>(keys.size());
        if (n == 0) continue;
        int32_t k = binding.key;
        while (k < n - 1 && keys[static_cast<size_t>(k + 1)].time < mfTime) ++k;
        binding.key = k;
        if (k < 0) continue;
        float* out = (*mpTarget)[static_cast<size_t>(binding.single)].v;
        const SParticleKey& a = keys[static_cast<size_t>(k)];
        if (k == n - 1) {
            for (int c = 0; c < 4; ++c) out[c] = a.value[c];
            if (mulFlags & kLoop) {
                mfTime -= a.time;
                binding.key = -1;
            }
            continue;
        }
        const SParticleKey& b = keys[static_cast<size_t>(k + 1)];
        // Keys of one time are passed, not interpolated across.
        const float span = b.time - a.time;
        const float f = span > 0.0f ? (mfTime - a.time) / span : 0.0f;
        for (int c = 0; c < 4; ++c) out[c] = a.value[c] + (b.value[c] - a.value[c]) * f;
    }
}
