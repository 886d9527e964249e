#include "hud/FadeDigitalGauge.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "core/NamedObjectCache.h"
#include "core/Value.h"
#include "core/ValueList.h"
#include "engine3d/WorldNode.h"
#include "geometry/AbsMesh.h"
#include "hud/DigitalGauge.h"
#include "media/catalog/CatalogManager.h"

namespace {
constexpr const char* kFadeInTime = "fadeintime";
constexpr const char* kBrightTime = "brighttime";
constexpr const char* kFadeOutTime = "fadeouttime";
constexpr const char* kFadeOutDelay = "fadeoutdelay";
constexpr const char* kFadeOutNumber = "fadeoutnumber";
constexpr const char* kPoweringUp = "poweringup";
constexpr const char* kRecharges = "recharges";
constexpr const char* kRechargeItem = "rechargeitem";
constexpr const char* kUpgradeItem = "upgradeitem";

// A count: a whole number from 0 to 2^32 - 1, or a text that reads as one.
bool ReadCount(const CValue& value, uint32_t& out) {
    if (value.GetType() == kValueString) {
        std::string text = value.ToString();
        const size_t first = text.find_first_not_of(" \t");
        const size_t last = text.find_last_not_of(" \t");
        if (first == std::string::npos) return false;
        text = text.substr(first, last - first + 1);
        if (text.size() > 10) return false;
        uint64_t number = 0;
        for (const char c : text) {
            if (c < '0' || c > '9') return false;
            number = number * 10 + uint64_t(c - '0');
        }
        if (number > UINT32_MAX) return false;
        out = uint32_t(number);
        return true;
    }
    float number = 0.0f;
    if (!CAbsGauge::ReadFiniteFloat(value, number) || number < 0.0f || number >= 4294967296.0f ||
        number != std::floor(number))
        return false;
    out = value.GetType() == kValueULong ? value.AsULong() : uint32_t(number);
    return true;
}

void ShowNode(CSGNode* node, bool shown) {
    if (node) node->SetHiddenFlag(!shown);
}

// The model a state shows; none for Off.
CSGNode* StateModel(const CFadeSegment& segment) {
    switch (segment.state) {
    case CFadeSegment::Lit:
        return segment.main;
    case CFadeSegment::FadingIn:
    case CFadeSegment::FadingOut:
        return segment.fade;
    case CFadeSegment::Bright:
        return segment.bright;
    case CFadeSegment::Upgraded:
        return segment.upgrade;
    default:
        return nullptr;
    }
}

// Notes the meshes an opacity given to the fade model reaches as its
// subtree stands now.
void FindFadeMeshes(CFadeSegment& segment) {
    segment.fadeSerial = segment.fade->GetSubtreeSerial();
    segment.fadeMeshes.clear();
    segment.fade->VisitAlphaMeshes([&segment](CAbsMesh& mesh) { segment.fadeMeshes.push_back(&mesh); }, true);
}

void MoveTo(CSGNode* node, float dx, float dy, const float* depth) {
    if (!node) return;
    auto* model = static_cast<CWorldNode*>(node);
    const float* p = model->GetLocalPosition();
    model->SetLocalPosition(p[0] + dx, p[1] + dy, depth ? *depth : p[2]);
}
} // namespace

CFadeDigitalGauge::CFadeDigitalGauge() {
    if (msBuiltinNames.empty()) {
        for (const char* name :
             {kFadeInTime, kBrightTime, kFadeOutTime, kFadeOutDelay, kFadeOutNumber, kPoweringUp, kRecharges})
            msBuiltinNames.insert(name);
        CAbsGauge::AddBuiltinPropertyNames(msBuiltinNames);
    }
}

CFadeDigitalGauge::~CFadeDigitalGauge() { ReleaseSegments(); }

void CFadeDigitalGauge::ReleaseSegments() {
    for (CFadeSegment& segment : mSegments)
        for (CSGNode* node : {segment.main, segment.fade, segment.bright, segment.upgrade}) ReleaseNodeReference(node);
    mSegments.clear();
}

void CFadeDigitalGauge::Cleanup() {
    ReleaseSegments();
    CAbsGauge::Cleanup();
}

CSGNode* CFadeDigitalGauge::LoadSegmentModel(const std::string& modelID, float x, float y) {
    CWorldNode* model = LoadModelNode(modelID);
    if (!model) return nullptr;
    model->AddRef();
    model->SetHiddenFlag(true);
    if (CSGNode* widgetNode = GetNode()) widgetNode->AddChild(model);
    model->SetLocalPosition(x, y, GetDepth());
    return model;
}

void CFadeDigitalGauge::ApplyProperties() {
    // The extra models of an entry whose main model did not load stand
    // where the last main model did.
    float x = 0.0f, y = 0.0f;
    for (uint32_t n = 1;; ++n) {
        const std::string name = CDigitalGauge::kModelEntry + std::to_string(n);
        const CValue& entry = GetProperty(name);
        if (entry.IsEmpty()) break;
        mSegments.emplace_back();
        mTimed.resize((mSegments.size() + 63) / 64);
        const CValueList parts(entry.ToString(), ',');
        float entryX = 0.0f, entryY = 0.0f;
        CSGNode* main = nullptr;
        const bool wellFormed = CDigitalGauge::ReadSegmentEntry(parts, entryX, entryY);
        if (wellFormed) {
            main = LoadSegmentModel(parts.GetAt(0).ToString(), entryX, entryY);
            if (main) x = entryX, y = entryY;
            CFadeSegment& segment = mSegments.back();
            segment.main = main;
            const uint32_t count = parts.GetCount();
            if (count >= 4) segment.fade = LoadSegmentModel(parts.GetAt(3).ToString(), x, y);
            if (segment.fade) FindFadeMeshes(segment);
            if (count >= 5) segment.bright = LoadSegmentModel(parts.GetAt(4).ToString(), x, y);
            if (count >= 6) segment.upgrade = LoadSegmentModel(parts.GetAt(5).ToString(), x, y);
        }
        RemoveProperty(name);
        if (!main) break;
    }
    SetDepth(GetDepth());
}

int32_t CFadeDigitalGauge::SetPosition(float x, float y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return 2;
    for (const CFadeSegment& segment : mSegments)
        for (CSGNode* node : {segment.main, segment.fade, segment.bright, segment.upgrade})
            MoveTo(node, x - mX, y - mY, nullptr);
    mX = x;
    mY = y;
    return 0;
}

void CFadeDigitalGauge::SetDepth(float depth) {
    CScreenWidget::SetDepth(depth);
    for (const CFadeSegment& segment : mSegments)
        for (CSGNode* node : {segment.main, segment.fade, segment.bright, segment.upgrade})
            MoveTo(node, 0.0f, 0.0f, &depth);
}

uint32_t CFadeDigitalGauge::GetLitCount(float value) const {
    return static_cast<uint32_t>(0.999f + GetFraction(value) * float(mSegments.size()));
}

void CFadeDigitalGauge::PlayCatalogItem(const std::string& propertyName) {
    const CValue& item = GetProperty(propertyName);
    if (item.IsEmpty()) return;
    const std::string id = item.ToString();
    if (id.empty()) return;
    // Shared by every gauge, and looked up again once the name is withdrawn,
    // so a gauge never reaches a deleted manager.
    static CNamedObjectCache<CCatalogManager> catalogs{"CatalogMgr"};
    CCatalogManager* manager = catalogs.Get();
    if (!manager) return;
    int32_t playId = 0;
    manager->ActivateItemByID(id, playId, nullptr, std::string());
}

void CFadeDigitalGauge::SetFadeAlpha(CFadeSegment& segment, uint8_t alpha) {
    if (segment.fade->GetSubtreeSerial() != segment.fadeSerial) FindFadeMeshes(segment);
    for (CAbsMesh* mesh : segment.fadeMeshes) mesh->SetAlpha(alpha);
}

void CFadeDigitalGauge::StoreState(uint32_t index, uint8_t state) {
    mSegments[index].state = state;
    const bool timed = state == CFadeSegment::FadingIn || state == CFadeSegment::Bright ||
                       state == CFadeSegment::FadingOut;
    const uint64_t bit = uint64_t(1) << (index % 64);
    if (timed) mTimed[index / 64] |= bit;
    else mTimed[index / 64] &= ~bit;
}

void CFadeDigitalGauge::SetSegmentState(uint32_t index, uint8_t state) {
    if (index >= mSegments.size()) return;
    CFadeSegment& segment = mSegments[index];
    if (segment.state == state) return;
    ShowNode(StateModel(segment), false);
    StoreState(index, state);
    switch (state) {
    case CFadeSegment::Lit:
        ShowNode(segment.main, true);
        break;
    case CFadeSegment::FadingIn:
        if (!segment.fade) return SetSegmentState(index, CFadeSegment::Bright);
        ShowNode(segment.fade, true);
        segment.timer = 0.0f;
        break;
    case CFadeSegment::Bright:
        if (!segment.bright) return SetSegmentState(index, CFadeSegment::Lit);
        ShowNode(segment.bright, true);
        segment.timer = 0.0f;
        PlayCatalogItem(kRechargeItem);
        break;
    case CFadeSegment::FadingOut:
        if (!segment.fade) return SetSegmentState(index, CFadeSegment::Off);
        ShowNode(segment.fade, true);
        segment.timer = 0.0f;
        break;
    case CFadeSegment::Upgraded:
        if (!segment.upgrade) return SetSegmentState(index, CFadeSegment::Lit);
        ShowNode(segment.upgrade, true);
        PlayCatalogItem(kUpgradeItem);
        break;
    default:
        break;
    }
}

void CFadeDigitalGauge::UpdateGeometry(float previousValue) {
    const uint32_t lit = GetLitCount(mCurrent);
    const uint32_t before = GetLitCount(previousValue);
    if (mPoweringUp && before < lit) mFadedCount = std::min(mFadedCount + (lit - before), mFadeOutNumber);
    const auto count = static_cast<uint32_t>(mSegments.size());
    for (uint32_t i = 0; i < count; ++i) {
        if (i > lit) {
            SetSegmentState(i, CFadeSegment::Off);
        } else if (i < lit) {
            if (mSegments[i].state == CFadeSegment::FadingIn) SetSegmentState(i, CFadeSegment::Bright);
            else if (!mPoweringUp) SetSegmentState(i, CFadeSegment::Lit);
            else if (mFadedCount >= mFadeOutNumber && uint64_t(i) + mFadedCount == lit)
                SetSegmentState(i, CFadeSegment::Upgraded);
        } else if (!mPoweringUp) {
            SetSegmentState(i, mRecharges ? CFadeSegment::FadingIn : CFadeSegment::Off);
        }
    }
}

void CFadeDigitalGauge::Update(float, float gameMs) {
    if (!(gameMs > 0.0f) || !std::isfinite(gameMs)) return;
    const float dt = 0.001f * gameMs;
    const auto count = static_cast<uint32_t>(mSegments.size());
    if (mDelayPhase == 1) {
        mDelayTimer += dt;
        if (mDelayTimer > mFadeOutDelay) {
            mDelayPhase = 2;
            mFadedCount = 0;
            const uint32_t lit = GetLitCount(mCurrent);
            if (lit > 0) SetSegmentState(lit - 1, CFadeSegment::FadingOut);
            if (lit < count) SetSegmentState(lit, CFadeSegment::Off);
        }
    }
    // Only the segments with a running timer are visited, in ascending
    // order. A segment's step changes only its own state and the one below,
    // so the bits above it are the same when the loop reaches them.
    for (size_t word = 0; word < mTimed.size(); ++word) {
        for (uint64_t bits = mTimed[word]; bits != 0; bits &= bits - 1) {
            const auto i = static_cast<uint32_t>(word * 64 + std::countr_zero(bits));
            CFadeSegment& segment = mSegments[i];
            switch (segment.state) {
            case CFadeSegment::Bright:
                segment.timer += dt;
                if (segment.timer > mBrightTime) SetSegmentState(i, CFadeSegment::Lit);
                break;
            case CFadeSegment::FadingIn:
                segment.timer += dt;
                if (segment.timer <= mFadeInTime)
                    SetFadeAlpha(segment, static_cast<uint8_t>(255.0f * segment.timer / mFadeInTime));
                else
                    SetSegmentState(i, CFadeSegment::Bright);
                break;
            case CFadeSegment::FadingOut:
                segment.timer += dt;
                if (segment.timer <= mFadeOutTime) {
                    SetFadeAlpha(segment, static_cast<uint8_t>(255.0f * (1.0f - segment.timer / mFadeOutTime)));
                } else {
                    SetSegmentState(i, CFadeSegment::Off);
                    ++mFadedCount;
                    if (mFadedCount >= mFadeOutNumber) SetSegmentState(i, CFadeSegment::Upgraded);
                    else if (i > 0) SetSegmentState(i - 1, CFadeSegment::FadingOut);
                }
                break;
            default:
                break;
            }
        }
    }
}

uint8_t CFadeDigitalGauge::GetBuiltinProperty(const std::string& name, CValue& value) {
    if (name == kFadeInTime) value.SetFloat(mFadeInTime);
    else if (name == kBrightTime) value.SetFloat(mBrightTime);
    else if (name == kFadeOutTime) value.SetFloat(mFadeOutTime);
    else if (name == kFadeOutDelay) value.SetFloat(mFadeOutDelay);
    else if (name == kFadeOutNumber) value.SetULong(mFadeOutNumber);
    else if (name == kPoweringUp) value.SetBool(mPoweringUp != 0);
    else if (name == kRecharges) value.SetBool(mRecharges != 0);
    else return CAbsGauge::GetBuiltinProperty(name, value);
    return kPropertyHandled;
}

uint8_t CFadeDigitalGauge::SetBuiltinProperty(const std::string& name, const CValue& value) {
    float* time = name == kFadeInTime    ? &mFadeInTime
                  : name == kBrightTime  ? &mBrightTime
                  : name == kFadeOutTime ? &mFadeOutTime
                  : name == kFadeOutDelay ? &mFadeOutDelay
                                          : nullptr;
    if (time) {
        if (!ReadFiniteFloat(value, *time)) return kPropertyRefused;
    } else if (name == kFadeOutNumber) {
        if (!ReadCount(value, mFadeOutNumber)) return kPropertyRefused;
    } else if (name == kPoweringUp) {
        const uint8_t on = value.AsBool() ? 1 : 0;
        if (on == mPoweringUp) return kPropertyHandled;
        mPoweringUp = on;
        mFadedCount = 0;
        if (on) {
            mDelayPhase = 1;
            mDelayTimer = 0.0f;
        } else {
            mDelayPhase = 0;
            UpdateGeometry(mCurrent);
        }
    } else if (name == kRecharges) {
        mRecharges = value.AsBool() ? 1 : 0;
    } else {
        return CAbsGauge::SetBuiltinProperty(name, value);
    }
    return kPropertyHandled;
}

void CFadeDigitalGauge::GetBuiltinProperties(CPropertyMap& properties) {
    properties[kFadeInTime] = CValue(mFadeInTime);
    properties[kBrightTime] = CValue(mBrightTime);
    properties[kFadeOutTime] = CValue(mFadeOutTime);
    properties[kFadeOutDelay] = CValue(mFadeOutDelay);
    properties[kFadeOutNumber] = CValue(mFadeOutNumber);
    properties[kPoweringUp] = CValue(mPoweringUp != 0);
    properties[kRecharges] = CValue(mRecharges != 0);
    CAbsGauge::GetBuiltinProperties(properties);
}

CPropertyNameSet& CFadeDigitalGauge::GetBuiltinPropertyNames() { return msBuiltinNames; }
