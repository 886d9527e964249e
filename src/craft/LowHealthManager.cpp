#include "craft/LowHealthManager.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "ai/AITask.h"
#include "core/ClassManager.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/ValueList.h"
#include "craft/Craft.h"
#include "engine3d/SGGameObject.h"
#include "god/AbsGameObjectDB.h"
#include "motion/BarrelRollCtrl.h"
#include "motion/FlightModel.h"
#include "platform/host/ShownText.h"
#include "script/scene/Scene.h"

namespace {

constexpr double kLowHealthTwoToMinus32 = 1.0 / 4294967296.0;
const std::string kDefaultSmokeClass = "ccraftsmoke";

// The keys read on every hit, in their normal form (the longer ones would
// otherwise be copied per hit).
const std::string kLowHealthAtPercent = "lowhealthatperc";
const std::string kRandomEffectChance = "randomeffectchance";
const std::string kLowHealthEffects = "lowhealtheffects";
const std::string kLowHealthSmoke = "lowhealthsmoke";
const std::string kSmokeChildren = "smokechildren";
const std::string kNoMoveAfterExplosion = "nomoveafterexplosion";

// The property's text; empty when the craft has none (an empty value counts
// as absent).
std::string LowHealthText(CCraft& craft, const std::string& normalKey)
{
    const CValue& value = craft.GetNormalProperty(normalKey);
    return value.IsEmpty() ? std::string() : value.ToString();
}

std::string LowHealthText(CCraft& craft, const char* name)
{
    const CValue& value = craft.GetProperty(name);
    return value.IsEmpty() ? std::string() : value.ToString();
}

// The fields of the text split at the separator (trimmed, empty inner
// fields kept).
std::vector<std::string> LowHealthFields(const std::string& text, char separator)
{
    CValueList list;
    list.Split(text, separator, 0, 0);
    std::vector<std::string> fields;
    list.GetStringArray(fields);
    return fields;
}

}  // namespace

CLowHealthManager::CLowHealthManager()
{
    mRandom.Get();
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (database && database->AddLifecycleSink(CCraft::kClassID, this) == 0) mpSinkDatabase = database;
}

CLowHealthManager::~CLowHealthManager()
{
    // The crafts followed are the database's objects: once it is gone, so
    // are they, and there is no source left to leave.
    if (mpSinkDatabase && mpSinkDatabase == CAbsGameObjectDB::GetGOD()) {
        mpSinkDatabase->RemoveLifecycleSink(this);
        for (CCraft* craft : mFollowed) craft->GetDamageEventSource().RemoveSink(this);
    }
    mFollowed.clear();
}

bool CLowHealthManager::HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource*)
{
    return HandleGOBLifecycleEvent(event) != 0;
}

bool CLowHealthManager::HandleEvent(CDamageEvent& event, CDamageEventSource*) { return HandleDamageEvent(event) != 0; }

int32_t CLowHealthManager::HandleGOBLifecycleEvent(CGOBLifecycleEvent& event)
{
    auto* craft = dynamic_cast<CCraft*>(event.pObject);
    if (!craft) return 1;
    if (event.ucKind == CGOBLifecycleEvent::kAdded && !craft->GetParent()) {
        if (mFollowed.insert(craft).second) craft->GetDamageEventSource().AddSink(this);
    } else if (event.ucKind == CGOBLifecycleEvent::kDestroyed) {
        if (mFollowed.erase(craft) != 0) craft->GetDamageEventSource().RemoveSink(this);
        // The mission is over: its smoke made ahead goes with it.
        if (mFollowed.empty()) mSmokeStocks.clear();
    }
    return 1;
}

uint32_t CLowHealthManager::NextNumber()
{
    CRandom* random = mRandom.Get();
    return random ? random->Next() : 0;
}

double CLowHealthManager::NextUnit() { return static_cast<double>(NextNumber()) * kLowHealthTwoToMinus32; }

bool CLowHealthManager::SceneHasGround()
{
    CScene* scene = mScene.Get();
    return scene && scene->GetTerrainFlag();
}

int32_t CLowHealthManager::HandleDamageEvent(CDamageEvent& event)
{
    auto* craft = dynamic_cast<CCraft*>(static_cast<CGameObject*>(event.pTarget));
    if (!craft) return 1;
    const CValue& threshold = craft->GetNormalProperty(kLowHealthAtPercent);
    const float atPercent = threshold.IsEmpty() ? mfLowHealthAtPercent : threshold.AsFloat();
    if (atPercent < event.fHealthPercent) return 1;
    const CValue& chanceValue = craft->GetNormalProperty(kRandomEffectChance);
    const float chance = chanceValue.IsEmpty() ? mfRandomEffectChance : chanceValue.AsFloat();
    if (chance < NextUnit()) return 1;

    // Most crafts name no effects: only smoke, without a copy of the text.
    if (craft->GetNormalProperty(kLowHealthEffects).TextInPlace().empty()) {
        StartSmoke(*craft);
        return 1;
    }
    const std::string effects = LowHealthText(*craft, kLowHealthEffects);
    if (effects.empty()) {
        StartSmoke(*craft);
        return 1;
    }
    const std::vector<std::string> items = LowHealthFields(effects, '|');
    if (items.empty()) return 1;
    const std::vector<std::string> chosen = LowHealthFields(items[ChooseEffect(items)], ':');
    if (chosen.empty() || chosen[0].empty()) return 1;
    const bool ground = SceneHasGround();
    if (ground) StartSmoke(*craft);
    if (chosen[0] == "barrelroll") {
        if (!craft->GetProperty("barrelrollnorepeat").AsBool() && ground && craft->IsTerrainCollide()) {
            StartBarrelRoll(*craft);
            LogDebugString("Barrel roll!");
            craft->SetProperty("barrelrollnorepeat", CValue(true));
        }
    } else if (chosen[0] == "controlloss") {
        LogDebugString("Out of control!");
        StartControlLoss(*craft);
    }
    return 1;
}

uint32_t CLowHealthManager::ChooseEffect(const std::vector<std::string>& items)
{
    // Every item has a weight, so the position drawn names the item whose
    // weight it was: one without a readable, finite weight counts 0.
    std::vector<double> weights;
    weights.reserve(items.size());
    double total = 0.0;
    for (const std::string& item : items) {
        CValueList parts;
        parts.SplitPair(item, ':');
        double weight = parts.GetCount() >= 2 ? parts.GetAt(1).AsFloat() : 0.0;
        if (!std::isfinite(weight)) weight = 0.0;
        weights.push_back(weight);
        total += weight;
    }
    if (total != 1.0 && total != 0.0 && std::isfinite(total))
        for (double& weight : weights) weight *= 1.0 / total;
    const double drawn = NextUnit();
    double sum = 0.0;
    for (uint32_t i = 0; i < weights.size(); ++i) {
        if (sum + weights[i] >= drawn) return i;
        sum += weights[i];
    }
    return 0;
}

void CLowHealthManager::StartSmoke(CCraft& craft)
{
    CClassManager* manager = GetClassManager();
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (!manager || !database) return;
    const std::string& className = SmokeClassOf(craft);
    CZOVObject* made = nullptr;
    for (SSmokeStock& stock : mSmokeStocks)
        if (stock.className == className) made = stock.objects.Take();
    // One made ahead already carries its flag.
    const bool stocked = made != nullptr;
    if (!made) made = manager->CreateObjectByName(className, nullptr);
    auto* smoke = dynamic_cast<CSGGameObject*>(made);
    if (!smoke) {
        if (made) manager->DestroyObject(made);
        Log(kLogError, "Unable to create object of type %s.", host::CShownText(className).c_str());
        return;
    }
    smoke->SetName(std::to_string(smoke->GetNetID()));
    CGameObject* parent = &craft;
    const std::string& children = craft.GetNormalProperty(kSmokeChildren).TextInPlace();
    if (!children.empty()) {
        const std::vector<std::string> suffixes = LowHealthFields(children, '|');
        const uint32_t count = static_cast<uint32_t>(suffixes.size());
        const uint32_t index = count < 2 ? 0 : NextNumber() % (count + 1);
        if (index < count) {
            auto* part = dynamic_cast<CActor*>(database->FindObjectByName(craft.GetFullName() + suffixes[index]));
            if (part) parent = part;
        }
    }
    if (database->AddObject(smoke, nullptr) != 0) {
        manager->DestroyObject(smoke);
        return;
    }
    database->ReparentObject(smoke, parent);
    if (!stocked) smoke->AddProperty(kNoMoveAfterExplosion, CValue(true));
    LogDebugString("Smoke me!");
}

const std::string& CLowHealthManager::SmokeClassOf(CCraft& craft)
{
    // Copied into a text kept per thread: the property's own buffer may be
    // written over by the next read.
    static thread_local std::string className;
    className = craft.GetNormalProperty(kLowHealthSmoke).TextInPlace();
    if (className.empty()) className = kDefaultSmokeClass;
    return className;
}

void CLowHealthManager::PrepareForPlay()
{
    CClassManager* manager = GetClassManager();
    if (!manager) return;
    std::vector<std::pair<std::string, size_t>> wanted;
    for (CCraft* craft : mFollowed) {
        const std::string& className = SmokeClassOf(*craft);
        auto it = std::find_if(wanted.begin(), wanted.end(), [&](const auto& entry) { return entry.first == className; });
        if (it == wanted.end()) wanted.emplace_back(className, kStockedSmokesPerCraft);
        else it->second += kStockedSmokesPerCraft;
    }
    // Plain names, not a structured binding: the lambdas below use them,
    // and clang before 16 refuses a binding captured by a lambda.
    for (const auto& entry : wanted) {
        const std::string& className = entry.first;
        const size_t count = entry.second;
        // Any other is made in play, as before.
        if (!CObjectStock::CanMakeAhead(className)) continue;
        auto stock = std::find_if(mSmokeStocks.begin(), mSmokeStocks.end(),
                                  [&](const SSmokeStock& entry) { return entry.className == className; });
        if (stock == mSmokeStocks.end()) stock = mSmokeStocks.insert(mSmokeStocks.end(), SSmokeStock{className, {}});
        stock->objects.Fill(std::min(count, kMaxStockedSmokes), [&]() -> CGameObject* {
            CZOVObject* made = manager->CreateObjectByName(className, nullptr);
            auto* smoke = dynamic_cast<CSGGameObject*>(made);
            // One with a model of its own would show where it waits. The
            // flag is read only when the part it hangs on is thrown, never
            // while the smoke waits or joins the database.
            if (smoke && !smoke->GetNode()) {
                smoke->AddProperty(kNoMoveAfterExplosion, CValue(true));
                return smoke;
            }
            if (made) manager->DestroyObject(made);
            return nullptr;
        });
    }
}

size_t CLowHealthManager::GetStockedSmokes(const std::string& className) const
{
    for (const SSmokeStock& stock : mSmokeStocks)
        if (stock.className == className) return stock.objects.GetCount();
    return 0;
}

void CLowHealthManager::ZeroDeathAngles(CCraft& craft)
{
    craft.SetProperty("terraindeathangle", CValue(0.0f));
    craft.SetProperty("craftcollisionkillangle", CValue(0.0f));
}

void CLowHealthManager::StartBarrelRoll(CCraft& craft)
{
    CAITask* task = mAITask.Get();
    if (!task) return;
    // The brain stops driving the craft and is destroyed (after the AI
    // task's walk when one is running); the craft itself stays.
    if (CBrain* brain = task->FindBrain(craft.GetNetID())) {
        task->UnregisterBrain(brain, true);
        task->ReleaseBrain(brain, true);
    }
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    CGameObject* found = database ? database->FindObjectByName("_barrelrollctrl") : nullptr;
    if (auto* roll = dynamic_cast<CBarrelRollCtrl*>(found)) roll->InsertCraft(&craft);
    ZeroDeathAngles(craft);
}

void CLowHealthManager::StartControlLoss(CCraft& craft)
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    const std::string modelName = LowHealthText(craft, "flightmodel");
    CGameObject* found = database && !modelName.empty() ? database->FindObjectByName(modelName) : nullptr;
    if (auto* model = dynamic_cast<CFlightModel*>(found)) {
        const float r1 = static_cast<float>(NextUnit());
        const float r2 = static_cast<float>(NextUnit());
        const double r3 = NextUnit();
        const double r4 = NextUnit();
        float low = 0.25f * r1;
        float high = 0.25f + 0.75f * (0.75f * r2);
        if (r3 > 0.5) {
            const float oldLow = low;
            low = -high;
            high = -oldLow;
        }
        if (r4 <= 0.5) {
            model->SetRangeLimitYLow(low);
            model->SetRangeLimitYHigh(high);
        } else {
            model->SetRangeLimitXLow(low);
            model->SetRangeLimitXHigh(high);
        }
    }
    ZeroDeathAngles(craft);
}
