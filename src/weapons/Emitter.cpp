#include "weapons/Emitter.h"

#include "weapons/WeaponsHost.h"

CEmitter::~CEmitter()
{
    if (mpWeaponsHost) mpWeaponsHost->DetachEmitter(this);
}
