#include "powers/ZenthPower.h"

#include <new>

#include "core/PropertySet.h"
#include "core/Value.h"

uint8_t GetActivationLevel(const std::string& key)
{
    if (key == "standard") return 2;
    if (key == "perfect") return 3;
    if (key == "failed") return 4;
    return 0;
}

CZenthPower::CZenthPower() = default;
CZenthPower::~CZenthPower() = default;

bool CZenthPower::CanActivate(CZenthHost*) { return true; }

int32_t CZenthPower::Deactivate(CZenthHost*, ZenthPowerEntry*) { return 0; }

int32_t CZenthPower::QueryActive(uint8_t* active)
{
    if (active) *active = 0;
    return 0;
}

int32_t CZenthPower::ReadParameters(const std::string&, const CValue&) { return 0; }

void CZenthPower::PrepareForPlay(CZenthHost*, SRoom&) {}

void CZenthPower::ReleaseStocks() {}

int32_t CZenthPower::SetParameter(const std::string& name, const CValue& value)
{
    if (!mpParameters) {
        mpParameters.reset(new (std::nothrow) CPropertySet());
        if (!mpParameters) return 100;
    }
    mpParameters->SetProperty(name, value);
    return 0;
}
