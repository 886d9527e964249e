#include "weapons/ExplosionManager.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "actorctrl/ExplosionCtrl.h"
#include "actorctrl/ShieldCtrl.h"
#include "collision/MeshCollisionShape.h"
#include "engine3d/MeshNode.h"
#include "media/catalog/CatalogManager.h"
#include "media/sound/ListenerFrame.h"
#include "media/sound/SoundManager.h"
#include "core/ClassManager.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/Utilities.h"
#include "craft/Craft.h"
#include "craft/LowHealthManager.h"
#include "core/ValueList.h"
#include "engine3d/Abs3DEngine.h"
#include "engine3d/CameraNode.h"
#include "engine3d/SGNode.h"
#include "engine3d/Viewport.h"
#include "god/AbsGameObjectDB.h"
#include "god/Actor.h"
#include "god/Camera.h"
#include "motion/CameraMan.h"
#include "motion/ViewManager.h"
#include "particles/ParticleSystem.h"
#include "script/scene/Scene.h"
#include "weapons/Destructible.h"
#include "weapons/Explosion.h"
#include "weapons/Projectile.h"
#include "weapons/Shield.h"

namespace {
// The keys of world impacts, in their normal form (read on every bolt that
// hits the ground, without copying the name), and the class that asks for no
// explosion.
const std::string kTerrainExplosionClass = "terrainexplosionclass";
const std::string kPlaneExplosionClass = "planeexplosionclass";
const std::string kTerrainHitItem = "terrainhititem";
const std::string kPlaneHitItem = "planehititem";
const char kNoExplosion[] = "none";

// An "explosiondebris" entry may ask for many pieces; a number from data
// beyond this would only stall the frame.
constexpr uint32_t kMaxDebrisPerEntry = 100;

std::string TextOf(CPropertySet* properties, const char* key)
{
    if (!properties) return std::string();
    const CValue& value = properties->GetProperty(key);
    return value.IsEmpty() ? std::string() : value.ToString();
}

std::string TextOf(CPropertySet* properties, const std::string& normalKey)
{
    if (!properties) return std::string();
    const CValue& value = properties->GetNormalProperty(normalKey);
    return value.IsEmpty() ? std::string() : value.ToString();
}

// A destructible names the keys of its hit's explosion class and items
// (one of these): each in its normal form, read on every hit without
// copying the name. Another key is normalised as it is read.
const std::string kHitKeys[] = {"shieldhititem",      "shieldscrapeitem",   "shieldexplosionclass",
                                "buildinghititem",    "buildingscrapeitem", "buildingexplosionclass",
                                "objecthititem",      "objectscrapeitem",   "explosionclass"};

// The text of the key (as a destructible names it) copied into out, whose
// room is kept; empty when absent.
void ReadHitKey(CPropertySet* properties, const char* key, std::string& out)
{
    out.clear();
    if (!properties) return;
    for (const std::string& normal : kHitKeys)
        if (normal == key) {
            const CValue& value = properties->GetNormalProperty(normal);
            if (!value.IsEmpty()) out = value.TextInPlace();
            return;
        }
    const CValue& value = properties->GetProperty(key);
    if (!value.IsEmpty()) out = value.ToString();
}

namespace {
// Made with the program rather than at its first use in play.
const std::string gNoText;
}  // namespace
// The property's text where it stands, for a key in its normal form; the
// empty text when it is absent. Read before anything else reads a property
// (a built-in value lives in a shared ring of slots).
const std::string& TextAt(CPropertySet* properties, const std::string& normalKey)
{
    const std::string& empty = gNoText;
    if (!properties) return empty;
    return properties->GetNormalProperty(normalKey).TextInPlace();
}

const std::string kExplosionModels = "explosionmodels";
const std::string kExplosionParticles = "explosionparticles";
const std::string kDestroyItem = "destroyitem";
const std::string kExplosionFlash = "explosionflash";
const std::string kExplosionFlashColour = "explosionflashcolor";

// The entries of a list; empty entries are dropped. The list it splits is
// kept per thread and the strings out holds are written over, so that an
// explosion in play reading its lists into kept vectors takes nothing from
// the heap.
thread_local CValueList tSplitList;
// The flash's times and colour.
thread_local CValueList tFlashTimes;
thread_local CValueList tFlashColour;
// A hit's explosion class, its items and their entries, and the name
// of an explosion made.
thread_local std::string tHitClass;
thread_local std::string tHitItems;
thread_local std::vector<std::string> tHitItemEntries;
thread_local std::string tExplosionName;
// The destroyed object's item, and the names of its big bang's models and
// particle systems.
thread_local std::string tDestroyItem;
thread_local std::vector<std::string> tModelNames;
thread_local std::vector<std::string> tParticleNames;
// The explosions of each class a hit makes, kept for reuse from the
// mission's load.
constexpr size_t kKeptHitExplosions = 48;
// Names and items up to this long are read in play without the heap.
constexpr size_t kPreparedNameLength = 63;

void SplitList(const std::string& text, char separator, std::vector<std::string>& out)
{
    CValueList& list = tSplitList;
    size_t count = 0;
    if (!text.empty()) {
        list.Split(text, separator, 0, 0);
        for (uint32_t i = 0; i < list.GetCount(); ++i) {
            const std::string& entry = list.GetAt(i).AsString();
            if (entry.empty()) continue;
            if (count < out.size()) out[count] = entry;
            else out.push_back(entry);
            ++count;
        }
    }
    out.resize(count);
}

CVector3 WorldPosition(CActor* actor)
{
    CVector3 position;
    if (actor) actor->GetPosition(position);
    return position;
}

CAbsGameObjectDB* Database() { return CAbsGameObjectDB::GetGOD(); }
}  // namespace

CExplosionManager::~CExplosionManager()
{
    mChainShakes.clear();
    // The destructibles' damage sources would otherwise keep calling a
    // manager that is gone.
    if (CAbsGameObjectDB* database = Database()) {
        std::vector<CGameObject*> objects;
        database->GetObjectListOfClass(CDestructible::kClassID, objects, true);
        for (CGameObject* object : objects)
            if (auto* destructible = dynamic_cast<CDestructible*>(object))
                destructible->GetDamageEventSource().RemoveSink(static_cast<CEventSink<CDamageEvent>*>(this));
    }
}

void CExplosionManager::Cleanup() { mChainShakes.clear(); }

void CExplosionManager::LookUpManagers()
{
    mp3DEngine = FindNamedObject<CAbs3DEngine>("3DEngine");
    mpCameraMan = FindNamedObject<CCameraMan>("CameraMan");
    mpScene = FindNamedObject<CScene>("Scene");
    mpShieldCtrl = FindNamedObject<CShieldCtrl>("ShieldCtrl");
    mCatalog.Get();
    mulExplosionCtrlID = 0;
    if (CAbsGameObjectDB* database = Database())
        if (auto* controller = dynamic_cast<CExplosionCtrl*>(database->FindObjectByName("_ExplosionCtrl")))
            mulExplosionCtrlID = controller->GetNetID();
}

C2DSoundManager* CExplosionManager::GetSoundManager() { return mSoundMgr.Get(); }

CExplosionCtrl* CExplosionManager::GetExplosionCtrl() const
{
    CAbsGameObjectDB* database = Database();
    if (!database || mulExplosionCtrlID == 0) return nullptr;
    return dynamic_cast<CExplosionCtrl*>(database->FindObjectMadeHere(mulExplosionCtrlID));
}

// --- Explosions and effects ---

int32_t CExplosionManager::PlayImpact(CGameObject* object, const CVector3& point, const CVector3& direction,
                                      const std::string& className, const std::string& item, uint8_t kind)
{
    if (!object || className.empty()) return 1;
    CExplosion* explosion = CreateExplosion(object, point, direction, className, kind);
    if (!item.empty()) PlayItem(point, item);
    return explosion ? 0 : 1;
}

CExplosion* CExplosionManager::CreateExplosion(CGameObject* object, const CVector3& point, const CVector3& direction,
                                               const std::string& className, uint8_t kind)
{
    if (!mbExplosionsEnabled || className.empty() || !mp3DEngine || !mp3DEngine->IsPointInViewport(point))
        return nullptr;
    CExplosionCtrl* controller = GetExplosionCtrl();
    if (controller) controller->ApplyKindLimit(kind);
    CAbsGameObjectDB* database = Database();
    CClassManager* manager = GetClassManager();
    if (!object || !database || !manager) return nullptr;
    // One kept for reuse is in the database already, counted as of its
    // kind.
    CExplosion* explosion = controller ? controller->TakeIdleExplosion(className, kind) : nullptr;
    const bool kept = explosion != nullptr;
    if (!kept) {
        CZOVObject* made = manager->CreateObjectByName(className, nullptr);
        explosion = dynamic_cast<CExplosion*>(made);
        if (!explosion) {
            if (made) manager->DestroyObject(made);
            return nullptr;
        }
    }
    ++mulExplosionCounter;
    // Built in a text kept per thread, so that naming it takes nothing
    // from the heap in play.
    std::string counter;
    UnsignedToString(counter, mulExplosionCounter);
    std::string& name = tExplosionName;
    name = object->GetName();
    name += "-explosion";
    name += counter;
    explosion->SetExplosionKind(kind);
    if (kept) {
        // Renamed in the database (a name taken elsewhere refuses it, as
        // the database refuses a new one), and turned anew below from the
        // rotation a new one has.
        if (database->SetParent(explosion, name, nullptr) != 0) {
            database->DestroyObjectMadeHere(explosion->GetNetID());
            return nullptr;
        }
        explosion->SetRotation(CMatrix3());
    } else {
        explosion->SetName(name);
        if (database->AddObject(explosion, nullptr) != 0) {
            manager->DestroyObject(explosion);
            return nullptr;
        }
    }
    explosion->SetLocalPosition(point);
    // Turned so that its z axis is the direction; one straight up (or
    // none at all, or along the diagonal, where the x row has no length)
    // keeps the rotation it has.
    const float x = direction.x, y = direction.y, z = direction.z;
    if (FastAcos(z) > 0.01f) {
        CVector3 rowX(y * y - z * x, z * z - x * y, x * x - y * z);
        const float length = rowX.Length();
        if (std::isfinite(length) && length > 1e-6f) {
            rowX.Normalize();
            const CVector3 rowY(y * rowX.z - z * rowX.y, z * rowX.x - x * rowX.z, x * rowX.y - y * rowX.x);
            CMatrix3 rotation;
            rotation.SetRow(0, rowX);
            rotation.SetRow(1, rowY);
            rotation.SetRow(2, direction);
            explosion->SetRotation(rotation);
        }
    }
    return explosion;
}

int32_t CExplosionManager::CreateRemains(CGameObject* object, const std::string& className)
{
    CAbsGameObjectDB* database = Database();
    CClassManager* manager = GetClassManager();
    if (!object || !database || !manager) return 1;
    const std::string name = object->GetName() + "-remains";
    if (database->FindObjectByName(name)) return 1;
    CZOVObject* made = manager->CreateObjectByName(className, nullptr);
    auto* remains = dynamic_cast<CActor*>(made);
    if (!remains) {
        if (made) manager->DestroyObject(made);
        return 1;
    }
    remains->SetName(name);
    if (database->AddObject(remains, nullptr) != 0) {
        manager->DestroyObject(remains);
        return 1;
    }
    if (auto* actor = dynamic_cast<CActor*>(object)) {
        remains->SetPosition(WorldPosition(actor));
        if (const CMatrix3* rotation = actor->GetNode() ? GetNodeWorldOrientation(actor->GetNode()) : nullptr)
            remains->SetWorldRotation(*rotation);
    }
    return 0;
}

int32_t CExplosionManager::ShowShieldHit(CDestructible* target, CActor* projectile, const CVector3& point)
{
    if (!target || !mp3DEngine || !mpShieldCtrl || !mp3DEngine->IsPointInViewport(point)) return 0;
    if (mpShieldCtrl->IsAtShieldLimit(target)) return 0;
    CShield* shield = CreateObjectAs<CShield>(CShield::kClassID);
    if (!shield) return 0;
    shield->SetPosition(WorldPosition(target));
    CMatrix3 rotation;
    if (target->GetNode())
        if (const CMatrix3* world = GetNodeWorldOrientation(target->GetNode())) rotation = *world;
    if (!projectile) {
        shield->AimAt(point, rotation, target->GetLocalBounds());
    } else {
        CVector3 aimed = point;
        shield->AimAlongRay(point, projectile->GetVelocity() - target->GetVelocity(), rotation,
                            target->GetLocalBounds(), aimed);
    }
    const CValue& colour = target->GetProperty("shieldcolor");
    if (!colour.IsEmpty() && !colour.ToString().empty()) shield->SetColor(colour.AsULong());
    mpShieldCtrl->AttachShield(shield, target);
    return 1;
}

void CExplosionManager::ApplyAreaEffect(CExplosion* explosion, CDestructible* target)
{
    if (!explosion || !target || !explosion->GetProperty("areaeffect").AsBool()) return;
    CAbsGameObjectDB* database = Database();
    if (!database) return;
    const CVector3 half = target->GetLocalBounds().GetHalfExtents();
    const float s = 1.7320508f;
    explosion->SetScale(CVector3(s * half.x, s * half.y, s * half.z), true);
    explosion->SetLocalPosition(CVector3(0.0f, 0.0f, 0.0f));
    database->ReparentObject(explosion, target);
    // The explosion's emitters spread over the same volume, with as many
    // particles as it holds (at most 500), born over one lifetime. A flat or
    // empty target holds none: the count is 0 and the generation time stays.
    const CGameObject::ChildSet* children = explosion->GetChildren();
    if (!children) return;
    const float volume = 8.0f * half.x * half.y * half.z;
    const std::vector<CGameObject*> emitters(children->begin(), children->end());
    for (CGameObject* child : emitters) {
        auto* particles = dynamic_cast<CAbsParticles*>(child);
        if (!particles) continue;
        particles->Pause();
        particles->SetEmitterVolume(true, 2.0f * s * half.x, 2.0f * s * half.y, 2.0f * s * half.z);
        const float wanted = float(particles->GetNumParticles()) * volume / 8000.0f;
        const uint32_t count = wanted >= 500.0f ? 500u : wanted > 0.0f ? static_cast<uint32_t>(wanted) : 0u;
        particles->SetNumParticles(count);
        if (count != 0) particles->SetGenerateTime(particles->GetParticleLifetime() / float(count));
        particles->Resume();
    }
}

bool CExplosionManager::IsNearAnyView(const CVector3& point, float radius)
{
    // One view, never zoomed, without a view manager: a zoomed view may
    // show anything, however far.
    if (!mp3DEngine) return false;
    CViewManager* viewMgr = mViewMgr.Get();
    const uint32_t views = viewMgr ? viewMgr->GetNumActiveViews() : 1;
    for (uint32_t i = 0; i < views; ++i) {
        CViewport* viewport = mp3DEngine->GetViewport(i);
        if (!viewport) continue;
        if (viewMgr && viewMgr->IsZoomed(i)) return true;
        CCameraNode* camera = viewport->GetCamera();
        const float* position = camera ? GetNodeWorldPosition(camera) : nullptr;
        if (position && CVector3::LengthSquared(point - CVector3::FromArray(position)) < radius * radius) return true;
    }
    return false;
}

// --- Sound items ---

void CExplosionManager::PlayItem(const CVector3& point, const std::string& item)
{
    if (item.empty() || !mpCameraMan) return;
    SListenerFrame listener;
    if (!GetListenerFrame(mpCameraMan->GetNearestPlayerCamera(point.x, point.y, point.z), listener)) return;
    CCatalogManager* catalog = mCatalog.Get();
    if (!catalog) return;
    // Placed and panned for that camera; an impact has no near radius.
    const float source[3] = {point.x, point.y, point.z};
    int32_t playId = 0;
    catalog->PlaySoundItemEx(item, playId, source, listener.position, listener.axes, nullptr, 0.0f, 0.0f);
}

void CExplosionManager::PlayRandomItem(const CVector3& point, const std::vector<std::string>& items)
{
    if (items.empty() || !mpCameraMan || !mpCameraMan->GetNearestPlayerCamera(point.x, point.y, point.z)) return;
    CRandom* random = FindNamedObject<CRandom>("Random");
    if (!random) return;
    const uint32_t index = (random->Next() & 0x7FFFFFFFu) % static_cast<uint32_t>(items.size());
    PlayItem(point, items[index]);
}

// --- Big bang ---

void CExplosionManager::AddBigBangModels(CActor* object)
{
    CExplosionCtrl* controller = GetExplosionCtrl();
    if (!object || !controller) return;
    const CVector3 position = WorldPosition(object);
    // The names are read into a vector kept for the next explosion; one
    // made while these models are placed takes a fresh one.
    std::vector<std::string>& kept = tModelNames;
    std::vector<std::string> names;
    names.swap(kept);
    SplitList(TextAt(object, kExplosionModels), ',', names);
    for (const std::string& name : names) controller->SetExplosionModels(name, position);
    names.swap(kept);
}

void CExplosionManager::AddBigBangDebris(CActor* object)
{
    CExplosionCtrl* controller = GetExplosionCtrl();
    if (!object || !controller) return;
    const CVector3 position = WorldPosition(object);
    std::vector<std::string> entries;
    SplitList(TextOf(object, "explosiondebris"), ',', entries);
    for (const std::string& entry : entries) {
        CValueList pair;
        pair.SplitPair(entry, ':');
        const std::string className = pair.GetAt(0).ToString();
        uint32_t count = 1;
        if (pair.GetCount() > 1) {
            // A count that is not a whole number asks for none.
            const std::string text = pair.GetAt(1).ToString();
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
            if (error != std::errc() || end != text.data() + text.size()) count = 0;
        }
        count = std::min(count, kMaxDebrisPerEntry);
        for (uint32_t i = 0; i < count; ++i) controller->SetExplosionDebris(className, position);
    }
}

void CExplosionManager::AddBigBangParticles(CActor* object)
{
    CExplosionCtrl* controller = GetExplosionCtrl();
    if (!object || !controller) return;
    const CVector3 position = WorldPosition(object);
    // Kept as the models' names are; an object without particles (most)
    // reads an empty text and splits nothing.
    std::vector<std::string>& kept = tParticleNames;
    std::vector<std::string> names;
    names.swap(kept);
    SplitList(TextAt(object, kExplosionParticles), ',', names);
    for (const std::string& name : names) controller->SetExplosionParticles(name, position);
    names.swap(kept);
}

bool CExplosionManager::ReadBigBangFlash(CGameObject* object, SFlash& flash)
{
    flash = SFlash();
    if (!object) return false;
    // The lists are kept per thread (and filled at the mission's load): a
    // flash in play is read without taking from the heap.
    CValueList& list = tFlashTimes;
    CValueList& rgb = tFlashColour;
    const std::string& times = TextAt(object, kExplosionFlash);
    // An object without a flash asks for none; only a broken one is news.
    if (times.empty()) return false;
    list.SplitCommaList(times);
    if (list.GetCount() != 3) {
        Log(kLogError, "explosionflash takes 3 parameters!");
        return false;
    }
    flash.fRiseStart = list.GetAt(0).AsFloat();
    flash.fPeak = list.GetAt(1).AsFloat();
    flash.fEnd = list.GetAt(2).AsFloat();
    const std::string& colour = TextAt(object, kExplosionFlashColour);
    if (!colour.empty()) {
        rgb.SplitCommaList(colour);
        if (rgb.GetCount() == 3) {
            const uint32_t r = static_cast<uint32_t>(rgb.GetAt(0).AsLong()) & 0xFF;
            const uint32_t g = static_cast<uint32_t>(rgb.GetAt(1).AsLong()) & 0xFF;
            const uint32_t b = static_cast<uint32_t>(rgb.GetAt(2).AsLong()) & 0xFF;
            flash.colour = 0xFF000000u | (b << 16) | (g << 8) | r;
        } else {
            Log(kLogError, "explosionflashcolor takes 3 parameters!");
        }
    }
    return true;
}

void CExplosionManager::PrepareForPlay()
{
    // As many values as a flash's texts and a short list of models hold,
    // with room for names longer than a string holds in place: the values
    // stay in the lists, to be written over.
    tFlashTimes.SplitCommaList("0,0,0");
    tFlashColour.SplitCommaList("0,0,0");
    const std::string name(kPreparedNameLength, 'x');
    tSplitList.Split(name + ',' + name + ',' + name + ',' + name, ',', 0, 0);
    tDestroyItem.reserve(kPreparedNameLength);
    tHitClass.reserve(kPreparedNameLength);
    tHitItems.reserve(kPreparedNameLength);
    tExplosionName.reserve(2 * kPreparedNameLength);
    for (std::vector<std::string>* names : {&tModelNames, &tParticleNames, &tHitItemEntries}) {
        names->reserve(4);
        names->resize(1);
        names->front().reserve(kPreparedNameLength);
    }
    // What the big bangs and the low-health smoke of the mission's objects
    // take in play is made now.
    if (CAbsGameObjectDB* database = Database())
        if (auto* controller = dynamic_cast<CExplosionCtrl*>(database->FindObjectByName("_ExplosionCtrl"))) {
            controller->PrepareForPlay();
            // The explosions a hit by one of the mission's objects makes
            // (the attacker names the class) are kept for reuse.
            std::vector<CGameObject*> objects;
            database->GetObjectListOfClass(CDestructible::kClassID, objects, true);
            std::vector<std::string> classes;
            for (CGameObject* object : objects)
                for (const std::string& key : {kHitKeys[2], kHitKeys[5], kHitKeys[8]}) {
                    const std::string className = TextOf(object, key);
                    if (!className.empty() && className != kNoExplosion &&
                        std::find(classes.begin(), classes.end(), className) == classes.end())
                        classes.push_back(className);
                }
            for (const std::string& className : classes)
                controller->KeepIdleExplosions(className, kKeptHitExplosions);
        }
    if (auto* lowHealth = FindNamedObject<CLowHealthManager>("LowHealthMgr")) lowHealth->PrepareForPlay();
}

void CExplosionManager::KeepExplosions(const std::string& className, size_t count)
{
    if (CAbsGameObjectDB* database = Database())
        if (auto* controller = dynamic_cast<CExplosionCtrl*>(database->FindObjectByName("_ExplosionCtrl")))
            controller->KeepIdleExplosions(className, count);
}

void CExplosionManager::AddBigBangFlash(CActor* object)
{
    SFlash flash;
    CExplosionCtrl* controller = GetExplosionCtrl();
    if (ReadBigBangFlash(object, flash) && controller)
        controller->SetExplosionFlash(flash.colour, flash.fRiseStart, flash.fPeak, flash.fEnd);
}

// --- Shakes ---

void CExplosionManager::RaiseShake(CActor* actor, float cameraAmplitude, float cameraDuration,
                                   float controllerAmplitude, float controllerDuration)
{
    CShakeEvent event;
    event.pObject = actor;
    event.fCameraAmplitude = cameraAmplitude;
    event.fCameraDuration = cameraDuration * mfShakeDurationFactor;
    event.fControllerAmplitude = controllerAmplitude;
    event.fControllerDuration = controllerDuration;
    event.ucControllerFlag = 1;
    event.ucCameraFlag = 1;
    SendShake(event);
}

void CExplosionManager::SendShake(CShakeEvent& event)
{
    CShakeSource::SendEvent(event);
    SendChainShakes(event);
}

void CExplosionManager::SendChainShakes(CShakeEvent& event)
{
    CAbsGameObjectDB* database = Database();
    if (!event.pObject || !database) return;
    const uint32_t sourceID = NetIDSerial(event.pObject->GetNetID());
    // A sink may change the chains: walked by index.
    for (size_t i = 0; i < mChainShakes.size();) {
        const auto [source, followerID] = mChainShakes[i];
        if (source != sourceID) {
            ++i;
            continue;
        }
        auto* follower = dynamic_cast<CActor*>(database->FindObjectMadeHere(followerID));
        if (!follower || database->FindObjectMadeHere(sourceID) != event.pObject) {
            mChainShakes.erase(mChainShakes.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        CShakeEvent copy = event;
        copy.pObject = follower;
        CShakeSource::SendEvent(copy);
        ++i;
    }
}

int32_t CExplosionManager::AddChainShake(CActor* source, CActor* follower)
{
    if (!source || !follower) return 1;
    const std::pair<uint32_t, uint32_t> pair(NetIDSerial(source->GetNetID()), NetIDSerial(follower->GetNetID()));
    const std::pair<uint32_t, uint32_t> reverse(pair.second, pair.first);
    if (std::find(mChainShakes.begin(), mChainShakes.end(), reverse) != mChainShakes.end()) return 1;
    if (std::find(mChainShakes.begin(), mChainShakes.end(), pair) != mChainShakes.end()) return 0;
    mChainShakes.push_back(pair);
    return 0;
}

int32_t CExplosionManager::RemoveChainShake(CActor* source, CActor* follower)
{
    if (!source || !follower) return 1;
    const auto it = std::find(mChainShakes.begin(), mChainShakes.end(),
                              std::pair<uint32_t, uint32_t>(NetIDSerial(source->GetNetID()), NetIDSerial(follower->GetNetID())));
    if (it == mChainShakes.end()) return 1;
    mChainShakes.erase(it);
    return 0;
}

// --- Events ---

bool CExplosionManager::HandleEvent(CCollisionEvent& event, CEventSink<CCollisionEvent>::SourceType*)
{
    HandleCollisionEvent(event);
    return true;
}

bool CExplosionManager::HandleEvent(CGOBLifecycleEvent& event, CEventSink<CGOBLifecycleEvent>::SourceType*)
{
    HandleGOBLifecycleEvent(event);
    return true;
}

bool CExplosionManager::HandleEvent(CDamageEvent& event, CEventSink<CDamageEvent>::SourceType*)
{
    HandleDamageEvent(event);
    return true;
}

int32_t CExplosionManager::HandleGOBLifecycleEvent(CGOBLifecycleEvent& event)
{
    if (event.ucKind == CGOBLifecycleEvent::kAdded) {
        if (auto* destructible = dynamic_cast<CDestructible*>(event.pObject))
            destructible->GetDamageEventSource().AddSink(static_cast<CEventSink<CDamageEvent>*>(this));
    } else if (event.ucKind == CGOBLifecycleEvent::kDestroyed && dynamic_cast<CActor*>(event.pObject)) {
        const uint32_t netID = NetIDSerial(event.pObject->GetNetID());
        std::erase_if(mChainShakes, [netID](const auto& pair) { return pair.first == netID || pair.second == netID; });
    }
    return 1;
}

void CExplosionManager::OnDestroyed(CDamageEvent& event)
{
    CDestructible* target = event.pTarget;
    if (target) {
        // Copied into a text kept per thread (the property's own buffer
        // may change while the item plays).
        std::string& item = tDestroyItem;
        item = TextAt(target, kDestroyItem);
        if (!item.empty()) PlayItem(WorldPosition(target), item);
        const CValue& bigBang = target->GetProperty("bigbang");
        if (!bigBang.IsEmpty() && bigBang.AsBool()) {
            if (mbExplosionsEnabled) {
                AddBigBangModels(target);
                AddBigBangDebris(target);
                AddBigBangParticles(target);
                AddBigBangFlash(target);
            }
        } else {
            const std::string className = TextOf(target, "explosionclass");
            if (!className.empty())
                CreateExplosion(target, event.vImpactPoint, event.vImpactDirection, className, EXPLOSION_DEFAULT);
        }
        const std::string remains = TextOf(target, "remainsclass");
        if (!remains.empty()) CreateRemains(target, remains);
    }
    CObjectKilledEvent killed;
    killed.mpKilled = target;
    killed.mpKiller = event.pSource;
    CObjectKilledSource::SendEvent(killed);
}

void CExplosionManager::ShakeHitPlayerCraft(CDestructible* target, float shieldLeft)
{
    // Only a player's own top-level craft: a craft carried by another is
    // shaken with its carrier.
    auto* craft = dynamic_cast<CCraft*>(target);
    CAbsGameObjectDB* db = Database();
    if (!craft || craft->GetParent() || !db || !db->IsPlayer(craft)) return;
    // While the shield holds, the softer shield-hit shake serves the camera
    // and the controller alike.
    if (shieldLeft > 0.0f) {
        const float amplitude = craft->GetShieldHitCameraShakeAmplitude();
        const float duration = craft->GetShieldHitCameraShakeDuration();
        RaiseShake(craft, amplitude, duration, amplitude, duration);
    } else {
        RaiseShake(craft, craft->GetHullHitCameraShakeAmplitude(), craft->GetHullHitCameraShakeDuration(),
                   craft->GetHullHitControllerShakeAmplitude(), craft->GetHullHitControllerShakeDuration());
    }
}

int32_t CExplosionManager::HandleDamageEvent(CDamageEvent& event)
{
    if (event.fHitPoints <= 0.0f || event.fHullHitPoints <= 0.0f) {
        OnDestroyed(event);
        return 1;
    }
    if (event.fDamage <= 0.0f) return 1;
    CDestructible* target = event.pTarget;
    ShakeHitPlayerCraft(target, event.fShieldHitPoints);
    CGameObject* attacker = event.pProjectile ? static_cast<CGameObject*>(event.pProjectile) : event.pSource;
    if (!attacker) return 1;
    const bool byProjectile = event.pProjectile != nullptr;
    const char* itemKey;
    const char* classKey;
    uint8_t kind;
    if (target && event.fShieldHitPoints > 0.0f && event.fShieldDamage > 0.0f) {
        ShowShieldHit(target, event.pProjectile, event.vImpactPoint);
        itemKey = byProjectile ? target->GetShieldHitItemKey() : target->GetShieldScrapeItemKey();
        classKey = target->GetShieldExplosionClassKey();
        kind = EXPLOSION_SHIELD;
    } else {
        if (event.fHullDamage <= 0.0f || !target) return 1;
        itemKey = byProjectile ? target->GetHitItemKey() : target->GetScrapeItemKey();
        classKey = target->GetExplosionClassKey();
        kind = target->GetDestructibleKind();
    }
    if (!IsNearAnyView(event.vImpactPoint, kNearViewRadius)) return 1;

    // Read into texts kept per thread (the property's own buffer may be
    // written over by the reads the explosion's making does).
    std::string& className = tHitClass;
    ReadHitKey(attacker, classKey, className);
    if (!className.empty()) {
        CExplosion* explosion = CreateExplosion(target, event.vImpactPoint, event.vImpactDirection, className, kind);
        if (explosion) ApplyAreaEffect(explosion, target);
    }
    // A scrape sounds as the object hit decides; a shot as the projectile.
    std::string& items = tHitItems;
    ReadHitKey(byProjectile ? attacker : static_cast<CGameObject*>(target), itemKey, items);
    if (items.empty()) return 1;
    // The entries are read into a vector kept for the next hit; a hit
    // heard while these play takes a fresh one.
    std::vector<std::string>& kept = tHitItemEntries;
    std::vector<std::string> entries;
    entries.swap(kept);
    SplitList(items, '|', entries);
    if (entries.size() < 2) PlayItem(event.vImpactPoint, items);
    else PlayRandomItem(event.vImpactPoint, entries);
    entries.swap(kept);
    return 1;
}

int32_t CExplosionManager::HandleCollisionEvent(CCollisionEvent& event)
{
    if (!event.IsWorldCollision() || !mbExplosionsEnabled) return 1;
    CMeshCollisionShape* shape = event.GetWorldObject();
    // A world object that belongs to an actor: that actor handles the hit.
    if (shape && shape->GetOwner()) return 1;
    CActor* collider = event.GetCollider();
    if (!collider) return 1;
    CVector3 point, normal;
    event.GetCollisionPoint(point);
    event.GetCollisionNormal(normal);
    const bool plane = event.GetTerrain() != nullptr;
    CVector3 direction = normal;
    const CVector3& velocity = collider->GetVelocity();
    if (velocity.LengthSquared() > 0.001f && CVector3::Dot(CVector3::Normalize(velocity), normal) > 0.0f)
        direction = -normal;
    if (collider->HasExplosion()) {
        collider->Explode(&point, &normal, plane);
        return 1;
    }
    if (!IsNearAnyView(point, kNearViewRadius)) return 1;

    CPropertySet* userData = !plane && shape && shape->GetNode() ? shape->GetNode()->GetUserData() : nullptr;
    std::string className = TextOf(userData, kTerrainExplosionClass);
    if (className.empty()) className = TextOf(mpScene, plane ? kPlaneExplosionClass : kTerrainExplosionClass);
    if (!className.empty() && className != kNoExplosion)
        CreateExplosion(collider, point, direction, className, EXPLOSION_TERRAIN);

    std::string item = TextOf(userData, kTerrainHitItem);
    if (item.empty()) item = TextOf(collider, plane ? kPlaneHitItem : kTerrainHitItem);
    if (item.empty() || className == kNoExplosion) return 1;
    std::vector<std::string> entries;
    SplitList(item, '|', entries);
    if (!entries.empty()) PlayRandomItem(WorldPosition(collider), entries);
    return 1;
}
