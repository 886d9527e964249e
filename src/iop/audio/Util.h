#pragma once
// ZOVAUDIO's small utilities.
#include <cstdint>

namespace zovaudio {

// The count bytes (at most 4) taken most significant first.
uint32_t UtilBytesToUIntMSB(const uint8_t* bytes, uint32_t count);

}  // namespace zovaudio
