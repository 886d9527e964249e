#include "particles/script/ParticleSystemScript.h"

#include <cmath>

#include "core/ClassManager.h"
#include "core/Log.h"
#include "core/Utilities.h"
#include "engine3d/Texture.h"
#include "particles/script/ParticleAnimation.h"
#include "particles/script/ParticleModelSTD.h"
#include "particles/script/ParticleModelScript.h"
#include "platform/host/ShownText.h"
#include "storage/ResourceManager.h"

namespace {
template <class T>
void ReleaseTo(CResourceManager* manager, T*& resource)
{
    if (!resource) return;
    CResource* r = resource;
    resource = nullptr;
    if (manager) {
        manager->ReleaseResource(r);
    } else {
        r->Release();
    }
}

bool SameName(const std::string& a, const std::string& b)
{
    const CNormalizedName na(a);
    const CNormalizedName nb(b);
    return na.View() == nb.View();
}
}  // namespace

CParticleSystemScript::~CParticleSystemScript() { Unload(); }

void CParticleSystemScript::Unload()
{
    CResourceManager* manager = FindNamedObject<CResourceManager>("ResMgr");
    ReleaseTo(manager, mpTexture);
    ReleaseTo(manager, mpModel);
    ReleaseTo(manager, mpChild);
    ReleaseTo(manager, mpAnimation);
    ReleaseTo(manager, mpGlobals);
    if (mpGlobalsModel) {
        CParticleModel* model = mpGlobalsModel;
        mpGlobalsModel = nullptr;
        DestroyParticleModel(model);
    }
    mulCount = 0;
    mulFlags = 0;
    mfMin = mfMax = mfFrequency = 0.0f;
    mfLife = 1.0f;
}

template <class T>
T* CParticleSystemScriptGenerator::Load(const std::string& name)
{
    CResourceManager* manager = FindNamedObject<CResourceManager>("ResMgr");
    if (!manager) return nullptr;
    CResource* resource = nullptr;
    if (manager->GetResource(name, resource, nullptr, nullptr) != 0 || !resource) return nullptr;
    if (T* typed = dynamic_cast<T*>(resource)) return typed;
    manager->ReleaseResource(resource);
    return nullptr;
}

bool CParticleSystemScriptGenerator::ComesBack(const std::string& name)
{
    for (const std::string& reading : mReading) {
        if (SameName(reading, name)) {
            Error("\"%s\" comes back to a system being read.", host::CShownText(name).c_str());
            return true;
        }
    }
    return false;
}

uint32_t CParticleSystemScriptGenerator::TotalSystemSize(const CParticleSystemScript* system)
{
    uint64_t total = 184;
    std::vector<const CParticleSystemScript*> seen;
    for (const CParticleSystemScript* s = system; s; s = s->mpChild) {
        // A chain that meets itself (only a script reloaded in place can
        // make one) is counted once.
        bool again = false;
        for (const CParticleSystemScript* p : seen) again = again || p == s;
        if (again) break;
        seen.push_back(s);
        total += 216;
        if (const CParticleModelScript* model = s->mpModel)
            total += 16ull * (model->GetSingleCount() + uint64_t(s->mulCount) * model->GetParticleVarCount() +
                              model->GetOpCount());
    }
    return static_cast<uint32_t>(total);
}

bool CParticleSystemScriptGenerator::CountFits(const CParticleSystemScript& system, uint64_t count)
{
    const uint64_t perParticle = system.mbyPrimitive == kParticleQuads   ? 4
                                 : system.mbyPrimitive == kParticleLines ? 2
                                                                         : 1;
    const uint64_t vars = system.mpModel ? system.mpModel->GetParticleVarCount() : 0;
    return count * perParticle <= kMaxVertices && count * vars * 16 <= kMaxStorageBytes;
}

int32_t CParticleSystemScriptGenerator::ReadResource(CResourceManager*, CResource* resource, CStorage& item,
                                                     CPackage*, uint8_t)
{
    auto* system = dynamic_cast<CParticleSystemScript*>(resource);
    if (!system) return kResourceFailed;
    std::string text;
    if (int32_t result = ReadParticleScriptText(item, text); result != 0) return result;
    const std::string savedName = GetFileName();
    CParticleSystemScript* saved = mpSystem;
    SetFileName(resource->GetNameText());
    mpSystem = system;
    mReading.push_back(resource->GetNameText());
    bool parsed = Parse(text.c_str());
    mReading.pop_back();
    if (parsed) {
        if (!CountFits(*system, system->mulCount)) {
            Log(kLogError, "File: %s  Count %u is too large for this system.", GetFileName().c_str(),
                system->mulCount);
            parsed = false;
        }
    }
    SetFileName(savedName);
    mpSystem = saved;
    if (!parsed) return kResourceFailed;
    LogInfo("Total System Size: %u bytes.", TotalSystemSize(system));
    return 0;
}

int32_t CParticleSystemScriptGenerator::HandleFirst(const char*& pos)
{
    CParticleSystemScript& s = *mpSystem;
    const std::string keyword = ReadToken(pos);
    const auto is = [&](const char* word) { return EqualsNoCase(keyword, word); };

    if (is("model")) {
        if (s.mpModel) {
            Error("Attempting to load a second model \"%s\".", host::CShownText(keyword).c_str());
            return kError;
        }
        const std::string name = ReadToken(pos);
        if (!HasExtension(name, ".pm")) {
            Error("%s is a not a particle model (*.pm).", name.c_str());
            return kError;
        }
        // A model that cannot be loaded is passed over: the next keyword
        // reports that no model is loaded.
        s.mpModel = Load<CParticleModelScript>(name);
        return kHandled;
    }
    if (!s.mpModel) {
        Error("No model loaded while setting \"%s\".", host::CShownText(keyword).c_str());
        return kError;
    }
    CResourceManager* manager = FindNamedObject<CResourceManager>("ResMgr");
    const std::string value = ReadToken(pos);
    const auto onOff = [&](uint32_t flag, bool on) { s.mulFlags = on ? (s.mulFlags | flag) : (s.mulFlags & ~flag); };
    const bool notFalse = !EqualsNoCase(value, "false") && !EqualsNoCase(value, "no");

    if (is("anim") || is("animation")) {
        if (!HasExtension(value, ".pa")) {
            Error("%s is a not a particle animation (*.pa).", value.c_str());
            return kError;
        }
        CParticleAnimation* animation = Load<CParticleAnimation>(value);
        if (!animation) {
            Error("Unable to load animation \"%s.\"", value.c_str());
            return kError;
        }
        ReleaseTo(manager, s.mpAnimation);
        s.mpAnimation = animation;
    } else if (is("loop")) {
        if (!s.mpAnimation) {
            Error("No animation loaded while setting \"%s\".", host::CShownText(keyword).c_str());
            return kError;
        }
        onOff(kSystemLoop, notFalse);
    } else if (is("top")) {
        onOff(kSystemTop, notFalse);
    } else if (is("visible")) {
        onOff(kSystemVisible, notFalse);
    } else if (is("additive")) {
        onOff(kSystemAdditive, EqualsNoCase(value, "true") || EqualsNoCase(value, "yes"));
    } else if (is("prim") || is("primitive")) {
        if (EqualsNoCase(value, "quads")) {
            s.mbyPrimitive = kParticleQuads;
        } else if (EqualsNoCase(value, "sprites")) {
            s.mbyPrimitive = kParticleSprites;
        } else if (EqualsNoCase(value, "lines")) {
            s.mbyPrimitive = kParticleLines;
        } else {
            Error("Unknown primitive type \"%s\".", host::CShownText(value).c_str());
            return kError;
        }
    } else if (is("child") || is("global")) {
        const bool child = is("child");
        if (!HasExtension(value, ".ps")) {
            Error("%s is a not a particle system (*.ps).", value.c_str());
            return kError;
        }
        if (ComesBack(value)) return kError;
        CParticleSystemScript* other = Load<CParticleSystemScript>(value);
        if (!other) {
            if (child) {
                Error("Unable to find model %s for child.", value.c_str());
            } else {
                Error("Unable to find system %s for globals.", value.c_str());
            }
            return kError;
        }
        if (child) {
            ReleaseTo(manager, s.mpChild);
            s.mpChild = other;
        } else {
            ReleaseTo(manager, s.mpGlobals);
            s.mpGlobals = other;
            if (!other->mpGlobalsModel) {
                CParticleModel* model = CreateParticleModel(CParticleModelSTD::kClassID);
                if (model) {
                    other->mpGlobalsModel = model;
                    model->SetSystem(other);
                    model->Play();
                }
            }
        }
    } else if (is("texture")) {
        if (!HasExtension(value, ".tga")) {
            Error("%s is a not a targa format texture (*.tga).", value.c_str());
            return kError;
        }
        CTexture* texture = Load<CTexture>(value);
        if (!texture) {
            Error("Failed to load texture: %s", value.c_str());
            return kError;
        }
        ReleaseTo(manager, s.mpTexture);
        s.mpTexture = texture;
    } else if (is("count")) {
        const int64_t count = ToInteger(value);
        // A count that does not fit is refused with the size check.
        s.mulCount = count < 0 || count > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<uint32_t>(count);
    } else if (is("min")) {
        s.mfMin = static_cast<float>(ToInteger(value));
    } else if (is("max")) {
        s.mfMax = static_cast<float>(ToInteger(value));
    } else if (is("freq") || is("frequency")) {
        s.mfFrequency = ToFloat(value);
    } else if (is("life")) {
        s.mfLife = ToFloat(value);
    } else if (is("radius")) {
        s.mfRadius = ToFloat(value);
    } else if (is("timeout")) {
        s.mfTimeout = ToFloat(value);
    } else {
        Error("Unknown token \"%s\".", host::CShownText(keyword).c_str());
        return kError;
    }
    return kHandled;
}
