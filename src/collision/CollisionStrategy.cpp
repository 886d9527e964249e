#include "collision/CollisionStrategy.h"

int32_t CCollisionStrategy::ReadProperties(const std::string&, const CValue&) { return 0; }
