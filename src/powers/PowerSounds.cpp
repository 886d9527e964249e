#include "powers/PowerSounds.h"

#include <algorithm>

#include "core/Log.h"
#include "core/NamedObjectCache.h"
#include "core/Utilities.h"
#include "engine3d/SGNode.h"
#include "god/Actor.h"
#include "god/Camera.h"
#include "media/catalog/CatalogManager.h"
#include "media/sound/SoundManager.h"
#include "motion/CameraMan.h"
#include "platform/host/ShownText.h"

namespace {

// The caches below are made with the program, not at a first use in play
// (which would have the C library record their destructors then).
CNamedObjectCache<CCameraMan> gCamerasCache("CameraMan");
CNamedObjectCache<CCatalogManager> gCatalogsCache("CatalogMgr");
CNamedObjectCache<C3DSoundManager> gSounds3DCache("3DSoundMgr");
CCameraMan* Cameras() { return gCamerasCache.Get(); }

CCatalogManager* Catalogs() { return gCatalogsCache.Get(); }

C3DSoundManager* Sounds3D() { return gSounds3DCache.Get(); }

bool WorldPosition(CActor* actor, float (&out)[3])
{
    CSGNode* node = actor ? actor->GetNode() : nullptr;
    const float* position = node ? GetNodeWorldPosition(node) : nullptr;
    if (!position) return false;
    std::copy(position, position + 3, out);
    return true;
}

// The craft's world position and that of the player camera nearest to it;
// false when either is missing.
bool Listening(CActor* craft, float (&source)[3], float (&listener)[3])
{
    CCameraMan* cameras = Cameras();
    if (!cameras || !WorldPosition(craft, source)) return false;
    return WorldPosition(cameras->GetNearestPlayerCamera(source[0], source[1], source[2]), listener);
}

}  // namespace

PowerSoundItems SplitPowerSounds(const std::string& items)
{
    PowerSoundItems split;
    size_t start = 0;
    for (std::string& item : split) {
        if (start > items.size()) break;
        const size_t bar = items.find('|', start);
        item = items.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        start = bar == std::string::npos ? items.size() + 1 : bar + 1;
    }
    return split;
}

void PlayPowerOneShot(const std::string& item, CActor* craft)
{
    float source[3], listener[3];
    CCatalogManager* catalogs = Catalogs();
    if (item.empty() || !catalogs || !Listening(craft, source, listener)) return;
    int32_t playId = 0;
    catalogs->PlaySoundItem(item, playId, source, listener, nullptr, 0.0f, 0.0f);
}

void PlayPowerStartSounds(const PowerSoundItems& items, CActor* craft, uint32_t& loopHandle, float radius)
{
    EndPowerLoopSound(loopHandle);
    float source[3], listener[3];
    CCatalogManager* catalogs = Catalogs();
    if (!catalogs || !Listening(craft, source, listener)) return;
    PlayPowerOneShot(NormalizedKey(items[0]), craft);
    const std::string loop = NormalizedKey(items[1]);
    if (loop.empty()) return;
    int32_t playId = 0;
    const int32_t result = catalogs->AttachSoundItem(loop, craft, playId, radius);
    loopHandle = static_cast<uint32_t>(playId);
    if (result != 0)
        Log(kLogWarning, "Could not attach sound to Actor. Item = \"%s\", Err = %d", host::CShownText(loop).c_str(),
            int(result));
}

void EndPowerLoopSound(uint32_t& loopHandle)
{
    if (loopHandle == 0) return;
    if (C3DSoundManager* sounds = Sounds3D()) sounds->StopSample(static_cast<int32_t>(loopHandle));
    loopHandle = 0;
}

void StopPowerLoopSound(uint32_t& loopHandle)
{
    if (loopHandle == 0) return;
    if (CCatalogManager* catalogs = Catalogs()) catalogs->StopSoundItem(static_cast<int32_t>(loopHandle));
    // Forgotten, so that a later play ID of the same number is never stopped.
    loopHandle = 0;
}

void PlayPowerEndSounds(const PowerSoundItems& items, CActor* craft, uint32_t& loopHandle)
{
    StopPowerLoopSound(loopHandle);
    PlayPowerOneShot(NormalizedKey(items[2]), craft);
}
