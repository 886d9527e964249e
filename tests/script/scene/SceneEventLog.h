#pragma once
// A scene-change sink that logs each event's scene and kind, in order.
#include <utility>
#include <vector>

#include "script/scene/Scene.h"

struct SceneEvents : CSceneChangeSink {
    std::vector<std::pair<CScene*, int>> log;
    bool HandleEvent(CSceneChangeEvent& event, CSceneChangeSource*) override
    {
        log.emplace_back(event.pScene, event.ucKind);
        return true;
    }
};
