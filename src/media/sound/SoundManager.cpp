#include "media/sound/SoundManager.h"

#include <cmath>

namespace {

constexpr float kQuietest = 0.05f;

}  // namespace

int32_t C2DSoundManager::Initialize(uint32_t) { return 0; }
int32_t C2DSoundManager::SetOption(const char*, const char*) { return 0; }
int32_t C2DSoundManager::GetOption(const char*, std::string&) { return 1; }
int32_t C2DSoundManager::SetSamplePitch(int32_t, float) { return 2; }
int32_t C2DSoundManager::DownloadSound(CSound*) { return 2; }
bool C2DSoundManager::IsSoundResident(const char*) { return false; }
int32_t C2DSoundManager::ReleaseSound(const char*) { return 2; }
int32_t C2DSoundManager::ReleaseAllSounds() { return 2; }
int32_t C2DSoundManager::LoadSampleByName(const char*, int32_t&, uint32_t, uint32_t, float, float) { return 2; }
int32_t C2DSoundManager::PlaySampleByName(const char*, int32_t&, uint32_t, uint32_t, float, float) { return 2; }

int32_t C3DSoundManager::LoadSample3DByName(const char*, int32_t&, CGameObject*, uint32_t, uint32_t, float, float,
                                            float, float, float)
{
    return 2;
}

int32_t C3DSoundManager::PlaySample3DByName(const char*, int32_t&, CGameObject*, uint32_t, uint32_t, float, float,
                                            float, float, float)
{
    return 2;
}

bool C2DSoundManager::Audible(const float* source, const float* listener, const float (*axes)[4], float volume,
                              float nearRadius, float nearFactor, float& audible, float& pan) const
{
    const float v[3] = {source[0] - listener[0], source[1] - listener[1], source[2] - listener[2]};
    const float d2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    const float d = std::sqrt(d2);
    float a = 0.0f;
    if (d <= mfMaxDistance) {
        // The attenuated forms use the coefficient, the positioned ones the
        // distance itself; both reach zero at the maximum distance.
        a = axes ? volume * (1.0f - d2 / (mfMaxDistance * mfMaxDistance)) : volume * (1.0f - mfFalloff * d2);
    }
    pan = 0.0f;
    // Written so that a volume or position that is not a number is not heard.
    if (!(a >= kQuietest)) return false;
    if (axes) {
        const float x = axes[0][0] * v[0] + axes[0][1] * v[1] + axes[0][2] * v[2];
        const float y = axes[1][0] * v[0] + axes[1][1] * v[1] + axes[1][2] * v[2];
        const float z = axes[2][0] * v[0] + axes[2][1] * v[1] + axes[2][2] * v[2];
        const float length = std::sqrt(x * x + y * y + z * z);
        // A source at the listener has no direction: it sounds in the middle.
        if (length > 0.0f && std::isfinite(length)) pan = x / length;
    }
    if (nearRadius > 0.0f && d <= nearRadius) a *= nearFactor;
    audible = a;
    return true;
}

namespace {

// Each positional form: nothing is called for a sound not heard.
template <class Call>
int32_t PlayIfAudible(bool heard, int32_t& playId, Call call)
{
    if (!heard) {
        playId = 0;
        return kSoundInaudible;
    }
    return call();
}

}  // namespace

int32_t C2DSoundManager::LoadSampleByNameAttenuated(const char* sound, int32_t& playId, uint32_t loopCount, uint32_t priority,
                                   const float* source, const float* listener, float volume,
                                   float nearRadius, float nearFactor)
{
    float audible = 0.0f, pan = 0.0f;
    const bool heard = Audible(source, listener, nullptr, volume, nearRadius, nearFactor, audible, pan);
    return PlayIfAudible(heard, playId, [&] { return LoadSampleByName(sound, playId, loopCount, priority, audible, pan); });
}

int32_t C2DSoundManager::LoadSampleByNamePositioned(const char* sound, int32_t& playId, uint32_t loopCount, uint32_t priority,
                                   const float* source, const float* listener, const float (*axes)[4], float volume,
                                   float nearRadius, float nearFactor)
{
    float audible = 0.0f, pan = 0.0f;
    const bool heard = Audible(source, listener, axes, volume, nearRadius, nearFactor, audible, pan);
    return PlayIfAudible(heard, playId, [&] { return LoadSampleByName(sound, playId, loopCount, priority, audible, pan); });
}

int32_t C2DSoundManager::PlaySampleByNameAttenuated(const char* sound, int32_t& playId, uint32_t loopCount, uint32_t priority,
                                   const float* source, const float* listener, float volume,
                                   float nearRadius, float nearFactor)
{
    float audible = 0.0f, pan = 0.0f;
    const bool heard = Audible(source, listener, nullptr, volume, nearRadius, nearFactor, audible, pan);
    return PlayIfAudible(heard, playId, [&] { return PlaySampleByName(sound, playId, loopCount, priority, audible, pan); });
}

int32_t C2DSoundManager::PlaySampleByNamePositioned(const char* sound, int32_t& playId, uint32_t loopCount, uint32_t priority,
                                   const float* source, const float* listener, const float (*axes)[4], float volume,
                                   float nearRadius, float nearFactor)
{
    float audible = 0.0f, pan = 0.0f;
    const bool heard = Audible(source, listener, axes, volume, nearRadius, nearFactor, audible, pan);
    return PlayIfAudible(heard, playId, [&] { return PlaySampleByName(sound, playId, loopCount, priority, audible, pan); });
}

int32_t C2DSoundManager::LoadSampleAttenuated(CSound* sound, int32_t& playId, uint32_t loopCount, uint32_t priority,
                                   const float* source, const float* listener, float volume,
                                   float nearRadius, float nearFactor)
{
    float audible = 0.0f, pan = 0.0f;
    const bool heard = Audible(source, listener, nullptr, volume, nearRadius, nearFactor, audible, pan);
    return PlayIfAudible(heard, playId, [&] { return LoadSample(sound, playId, loopCount, priority, audible, pan); });
}

int32_t C2DSoundManager::LoadSamplePositioned(CSound* sound, int32_t& playId, uint32_t loopCount, uint32_t priority,
                                   const float* source, const float* listener, const float (*axes)[4], float volume,
                                   float nearRadius, float nearFactor)
{
    float audible = 0.0f, pan = 0.0f;
    const bool heard = Audible(source, listener, axes, volume, nearRadius, nearFactor, audible, pan);
    return PlayIfAudible(heard, playId, [&] { return LoadSample(sound, playId, loopCount, priority, audible, pan); });
}

int32_t C2DSoundManager::PlaySampleAttenuated(CSound* sound, int32_t& playId, uint32_t loopCount, uint32_t priority,
                                   const float* source, const float* listener, float volume,
                                   float nearRadius, float nearFactor)
{
    float audible = 0.0f, pan = 0.0f;
    const bool heard = Audible(source, listener, nullptr, volume, nearRadius, nearFactor, audible, pan);
    return PlayIfAudible(heard, playId, [&] { return PlaySample(sound, playId, loopCount, priority, audible, pan); });
}

int32_t C2DSoundManager::PlaySamplePositioned(CSound* sound, int32_t& playId, uint32_t loopCount, uint32_t priority,
                                   const float* source, const float* listener, const float (*axes)[4], float volume,
                                   float nearRadius, float nearFactor)
{
    float audible = 0.0f, pan = 0.0f;
    const bool heard = Audible(source, listener, axes, volume, nearRadius, nearFactor, audible, pan);
    return PlayIfAudible(heard, playId, [&] { return PlaySample(sound, playId, loopCount, priority, audible, pan); });
}
