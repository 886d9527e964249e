#pragma once
// Particle systems in a world: the particle scripts' resource manager and
// seeded "Random", a game-object database whose particle systems reach a
// particle controller, and the game's 3D engine ("3DEngine") whose panel
// notices reach it too. "default.pmdl" is a coloured quad template.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "core/ClassManager.h"
#include "engine3d/Voskar3DEngine.h"
#include "engine3d/WorldNode.h"
#include "god/GameObjectDB.h"
#include "particles/FastParticles.h"
#include "particles/ParticleCtrl.h"
#include "particles/ScriptedParticle.h"
#include "particles/script/ParticleScriptFixture.h"
#include "support/EngineName.h"
#include "support/ParticleTemplates.h"

using SProperty = std::pair<const char*, CValue>;

// Frames of 1/8 s (in milliseconds): exact in binary, so ages and clocks
// land exactly.
inline constexpr float kEighth = 125.0f;

class ParticleWorld : public ParticleScripts {
protected:
    void SetUp() override
    {
        ParticleScripts::SetUp();
        CAbsGameObjectDB::SetGOD(new CGameObjectDB);
        engine = new CVoskar3DEngine;
        RegisterEngineName(engine);
        ctrl = new CParticleCtrl;
        CAbsGameObjectDB::GetGOD()->AddLifecycleSink(CParticleSystem::kClassID, ctrl);
        engine->AddSink(ctrl);
        if (WithDefaultTemplate()) manager->AddResource(MakeQuadTemplate("default.pmdl"));
    }
    virtual bool WithDefaultTemplate() const { return true; }
    void TearDown() override
    {
        CAbsGameObjectDB::DeleteGOD();
        engine->RemoveSink(ctrl);
        delete ctrl;
        UnregisterEngineName();
        delete engine;
        ParticleScripts::TearDown();
    }

    // An object of the class made by name under the name, in the database,
    // with the properties written in order.
    template <class T>
    T* Make(const char* className, const std::string& name, std::initializer_list<SProperty> properties = {})
    {
        CGOBCreateArgs args(name);
        T* object = dynamic_cast<T*>(GetClassManager()->CreateObjectByName(className, &args));
        if (!object) return nullptr;
        for (const SProperty& p : properties) object->SetProperty(p.first, p.second);
        return object;
    }
    CFastParticles* Fast(std::initializer_list<SProperty> properties = {}, const std::string& name = "_fast")
    {
        return Make<CFastParticles>("CFastParticles", name, properties);
    }
    static CWorldNode* Node(CSGGameObject* object) { return dynamic_cast<CWorldNode*>(object->GetNode()); }
    // Frames of the given milliseconds; false as soon as one answers false.
    static bool Run(CParticleSystem* system, int frames, float ms)
    {
        for (int i = 0; i < frames; ++i)
            if (!system->Update(ms)) return false;
        return true;
    }

    CVoskar3DEngine* engine = nullptr;
    CParticleCtrl* ctrl = nullptr;
};
