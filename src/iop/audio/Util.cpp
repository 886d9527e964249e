#include "iop/audio/Util.h"

namespace zovaudio {

uint32_t UtilBytesToUIntMSB(const uint8_t* bytes, uint32_t count)
{
    uint32_t value = 0;
    for (uint32_t i = 0; i < count && i < 4; ++i) value = value << 8 | bytes[i];
    return value;
}

}  // namespace zovaudio
