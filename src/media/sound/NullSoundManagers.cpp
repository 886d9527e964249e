#include "media/sound/NullSoundManagers.h"

int32_t CNull2DSoundManager::GetSampleStatus(int32_t, uint8_t& status)
{
    status = 2;
    return 0;
}

int32_t CNull2DSoundManager::LoadSample(CSound*, int32_t& playId, uint32_t, uint32_t, float, float)
{
    playId = int32_t(++mulPlayIdCounter);
    return 0;
}

int32_t CNull2DSoundManager::PlaySample(CSound*, int32_t& playId, uint32_t, uint32_t, float, float)
{
    playId = int32_t(++mulPlayIdCounter);
    return 0;
}
