#include "input/ps2/PadData.h"

#include <cstring>

namespace {

constexpr uint8_t kStickXByte[2] = {6, 4};
constexpr uint8_t kStickYByte[2] = {7, 5};
constexpr uint8_t kPressureByte[16] = {18, 19, 16, 17, 12, 13, 14, 15, 0, 0, 0, 0, 10, 8, 11, 9};

}  // namespace

CPadData::CPadData()
{
    std::memset(mRaw, 0, sizeof mRaw);
    mRaw[2] = 0xFF;
    mRaw[3] = 0xFF;
}

uint16_t CPadData::GetButtons() const { return static_cast<uint16_t>(((mRaw[2] << 8) | mRaw[3]) ^ 0xFFFF); }

void CPadData::ClearButtons()
{
    mRaw[2] = 0xFF;
    mRaw[3] = 0xFF;
}

uint8_t CPadData::GetStickX(uint32_t stick) const { return mRaw[kStickXByte[stick & 1]]; }

uint8_t CPadData::GetStickY(uint32_t stick) const { return mRaw[kStickYByte[stick & 1]]; }

uint8_t CPadData::GetButtonPressure(uint32_t button) const { return button < 16 ? mRaw[kPressureByte[button]] : 0; }

bool CPadData::IsAnalog() const
{
    const uint8_t mode = mRaw[1] >> 4;
    return mode == 7 || mode == 5;
}
