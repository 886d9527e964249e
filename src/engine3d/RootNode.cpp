#include "engine3d/RootNode.h"

#include "core/Factory.h"

