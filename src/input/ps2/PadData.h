#pragma once
// The last 32-byte block the pad library returned for one pad port, with
// how often the port was read and whether it answered, and the decoding of
// buttons, sticks and button pressures from it. Byte 0 is the read result,
// byte 1 the mode in its upper nibble, bytes 2 and 3 the buttons inverted,
// bytes 4 to 7 the sticks, bytes 8 to 19 the pressures.
#include <cstdint>

class CPadData {
public:
    static constexpr uint32_t kRawSize = 32;

    // Everything 0 but the button bytes: no button held.
    CPadData();
    CPadData(const CPadData& other) = default;
    CPadData& operator=(const CPadData& other) = default;
    ~CPadData() = default;

    // Bit n set while pad button n is held.
    uint16_t GetButtons() const;
    // Every button released.
    void ClearButtons();
    uint32_t GetReadCount() const { return mReadCount; }
    uint8_t IsValid() const { return mValid; }
    // Stick 0 left, 1 right; 0 to 255, the centre near 128.
    uint8_t GetStickX(uint32_t stick) const;
    uint8_t GetStickY(uint32_t stick) const;
    // 0 to 255; buttons without pressure read byte 0, the read result.
    uint8_t GetButtonPressure(uint32_t button) const;
    // Modes 7 and 5 are analog; 4 (digital) and any other are not.
    bool IsAnalog() const;

    uint8_t mRaw[kRawSize];
    uint32_t mReadCount = 0;
    uint8_t mValid = 0;
    uint8_t mReserved = 0;
};
