#pragma once
// The application publishes its 3D engine as "3DEngine"; a test that builds
// an engine without the application publishes it here (replacing an earlier
// one) and withdraws it before the engine goes.
#include "core/ClassManager.h"
#include "engine3d/Abs3DEngine.h"

inline void RegisterEngineName(CAbs3DEngine* engine)
{
    GetClassManager()->UnregisterObject("3DEngine");
    GetClassManager()->RegisterObject("3DEngine", engine);
}

inline void UnregisterEngineName() { GetClassManager()->UnregisterObject("3DEngine"); }
