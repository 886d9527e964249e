#pragma once
// The scene's change events, their sink and their source, apart from the
// scene itself (Scene.h): the 3D engine below the scene watches the main
// scene's stages through them without knowing the scene's class.
#include <cstdint>

#include "core/EventSource.h"

class CScene;

// Stages of a scene's life, sent to the scene's sinks.
struct CSceneChangeEvent {
    enum : uint8_t {
        kLoaded = 0,              // the scene is loaded
        kGoingAway = 1,           // start of a load, destruction
        kPropertiesComplete = 2,  // world limits and level-of-detail lists in place
        kTerrainStarting = 3,     // terrain scene graphs are about to be created
        kTerrainDone = 4,         // they are in place
    };
    CScene* pScene = nullptr;
    uint8_t ucKind = 0;
};

using CSceneChangeSink = CEventSink<CSceneChangeEvent>;
using CSceneChangeSource = CEventSource<CSceneChangeSink, CSceneChangeEvent>;
