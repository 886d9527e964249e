// Scripted particles: binding a system script, the script's property
// singles as properties, recording writes made before the script, the
// effect's nodes and emitter, the count, and the script methods.
#include <cmath>
#include <string>

#include "ParticleFixture.h"
#include "core/ValueList.h"
#include "engine3d/CameraView.h"
#include "engine3d/SGNode.h"
#include "geometry/SubMesh.h"

namespace {

const char kModelScript[] =
    "property tint = (0.7 0.7 0.7 1)\n"
    "single rise = (0 0 1 0)\n"
    "init:\n"
    "pos = emitpos\n"
    "color = tint\n"
    "update:\n"
    "pos += rise\n";

class ScriptedParticles : public ParticleWorld {
protected:
    void SetUp() override
    {
        ParticleWorld::SetUp();
        LoadPack({{"s.pm", kModelScript},
                  {"s.ps", "model s.pm\nprim quads\ncount 10\nmin 1\nmax 1\nfreq 1000\nlife 100\nradius 8\n"},
                  {"top.ps", "model s.pm\nprim quads\ncount 10\nmin 1\nmax 1\nfreq 1000\nlife 100\nradius 6\ntop true\n"},
                  {"bare.ps", "prim quads\ncount 5\n"}});
    }
    CScriptedParticle* Scripted(const std::string& name = "_fx")
    {
        return Make<CScriptedParticle>("CScriptedParticle", name);
    }
    static int32_t Call(CScriptedParticle* object, const char* method)
    {
        CValueList args;
        return object->InvokeMethod(method, args);
    }
    static SParticleVector Tint(CScriptedParticle* object)
    {
        CParticleModel* model = object->GetModel();
        return model->GetSingles()[size_t(model->GetScript()->FindSingle("tint"))];
    }
};

void ExpectVector(const SParticleVector& v, float x, float y, float z, float w, const std::string& what)
{
    EXPECT_NEAR(v.v[0], x, 1e-5f) << what;
    EXPECT_NEAR(v.v[1], y, 1e-5f) << what;
    EXPECT_NEAR(v.v[2], z, 1e-5f) << what;
    EXPECT_NEAR(v.v[3], w, 1e-5f) << what;
}

TEST_F(ScriptedParticles, AutoplayOffLeavesTheEffectStoppedUntilPlay)
{
    CScriptedParticle* fx = Scripted();
    ASSERT_NE(fx, nullptr);
    // Without a model the methods do nothing.
    for (const char* method : {"Play", "Stop", "Reset"}) EXPECT_EQ(Call(fx, method), 0) << method;
    ASSERT_EQ(fx->SetProperty("autoplay", CValue(false)), 0);
    ASSERT_EQ(fx->SetProperty("script", CValue("s.ps")), 0);
    ASSERT_NE(fx->GetModel(), nullptr);
    EXPECT_EQ(fx->GetModel()->GetFlags() & CParticleModel::kPlaying, 0u);
    EXPECT_EQ(Call(fx, "Play"), 0);
    EXPECT_NE(fx->GetModel()->GetFlags() & CParticleModel::kPlaying, 0u);
    // Turning autoplay off does not stop a playing effect; Stop does.
    ASSERT_EQ(fx->SetProperty("autoplay", CValue(false)), 0);
    EXPECT_NE(fx->GetModel()->GetFlags() & CParticleModel::kPlaying, 0u);
    EXPECT_EQ(Call(fx, "Stop"), 0);
    EXPECT_EQ(fx->GetModel()->GetFlags() & CParticleModel::kPlaying, 0u);
}

TEST_F(ScriptedParticles, WritesMadeBeforeTheScriptApplyAfterItOnlyWhileRecording)
{
    CScriptedParticle* recording = Scripted("_recording");
    CScriptedParticle* plain = Scripted("_plain");
    ASSERT_NE(recording, nullptr);
    ASSERT_NE(plain, nullptr);
    recording->SetTrackAttributes();
    for (CScriptedParticle* fx : {recording, plain}) {
        ASSERT_EQ(fx->SetProperty("tint", CValue(2)), 0);
        ASSERT_EQ(fx->SetProperty("script", CValue("s.ps")), 0);
    }
    EXPECT_EQ(recording->GetRecordedCount(), 0u);
    ExpectVector(Tint(recording), 2, 2, 2, 2, "recorded");
    // Without recording the actor kept the write and the model its default.
    ExpectVector(Tint(plain), 0.7f, 0.7f, 0.7f, 1, "not recorded");
}

TEST_F(ScriptedParticles, UnknownNamesReadAsTrueWhileRecordingWithoutAModel)
{
    CScriptedParticle* fx = Scripted();
    ASSERT_NE(fx, nullptr);
    CValue value;
    EXPECT_EQ(fx->GetBuiltinProperty("whatever", value), kPropertyPassOn);
    fx->SetTrackAttributes();
    EXPECT_EQ(fx->GetBuiltinProperty("whatever", value), kPropertyHandled);
    EXPECT_TRUE(value.AsBool());
}

TEST_F(ScriptedParticles, NumbersFillEveryComponentAndTextsReadAsVectorLiterals)
{
    struct SCase {
        CValue value;
        float x, y, z, w;
    };
    const SCase cases[] = {
        {CValue(2), 2, 2, 2, 2},
        {CValue(0.5f), 0.5f, 0.5f, 0.5f, 0.5f},
        {CValue("(1 2 3)"), 1, 2, 3, 1},  // w keeps the script's 1
        {CValue("(180d 0 0 0.25)"), 3.1415927f, 0, 0, 0.25f},
        {CValue("nan"), 0.7f, 0.7f, 0.7f, 1},  // not a finite number: nothing changes
    };
    int n = 0;
    for (const SCase& c : cases) {
        CScriptedParticle* fx = Scripted("_v" + std::to_string(n++));
        ASSERT_NE(fx, nullptr);
        ASSERT_EQ(fx->SetProperty("script", CValue("s.ps")), 0);
        EXPECT_EQ(fx->SetBuiltinProperty("tint", c.value), kPropertyHandled);
        ExpectVector(Tint(fx), c.x, c.y, c.z, c.w, c.value.ToString());
    }
}

TEST_F(ScriptedParticles, PropertiesReadWithFourDecimalsAndMapWithSix)
{
    CScriptedParticle* fx = Scripted();
    ASSERT_NE(fx, nullptr);
    ASSERT_EQ(fx->SetProperty("script", CValue("s.ps")), 0);
    EXPECT_EQ(fx->GetProperty("tint").AsString(), "{ 0.7000, 0.7000, 0.7000, 1.0000 }");
    CPropertyMap map;
    fx->GetBuiltinProperties(map);
    EXPECT_EQ(map["tint"].AsString(), "( 0.700000, 0.700000, 0.700000, 1.000000 )");
    EXPECT_EQ(map["script"].AsString(), "s.ps");
    EXPECT_TRUE(map["autoplay"].AsBool());
    EXPECT_EQ(map.count("count"), 0u);
    EXPECT_EQ(map.count("rise"), 0u);  // a single that is no property
    EXPECT_EQ(fx->GetProperty("count").AsULong(), 10u);
}

TEST_F(ScriptedParticles, TopEffectHangsUnderTheWorldRootAndFollowsTheObjectByBoundAndEmitter)
{
    CScriptedParticle* top = Scripted("_top");
    CScriptedParticle* local = Scripted("_local");
    ASSERT_NE(top, nullptr);
    ASSERT_NE(local, nullptr);
    ASSERT_EQ(top->SetProperty("script", CValue("top.ps")), 0);
    ASSERT_EQ(local->SetProperty("script", CValue("s.ps")), 0);
    EXPECT_EQ(top->GetModel()->GetNode()->GetParent(), engine->GetWorldRootNode());
    EXPECT_EQ(local->GetModel()->GetNode()->GetParent(), local->GetNode());
    // The top effect emits at the object's world place; the other from the
    // origin of the object's own node, under which its quads hang, so that
    // both draw their particles where the object is, not the second one
    // twice as far out.
    for (CScriptedParticle* fx : {top, local}) {
        Node(fx)->SetLocalPosition(5.0f, 6.0f, 7.0f);
        ASSERT_TRUE(fx->Update(16.0f));
        const CVector3 at = fx == top ? CVector3(5, 6, 7) : CVector3(0, 0, 0);
        const float* emitter = fx->GetModel()->GetEmitterPos();
        EXPECT_EQ(CVector3(emitter[0], emitter[1], emitter[2]), at) << fx->GetName();
        const float* normal = fx->GetModel()->GetEmitterNormal();
        EXPECT_EQ(CVector3(normal[0], normal[1], normal[2]), CVector3(0, 1, 0)) << fx->GetName();
        CCameraView view;
        fx->GetModel()->BuildViewGeometry(&view, 0);
        CAbsSubMesh* sub = fx->GetModel()->GetSubMesh();
        ASSERT_GE(sub->GetNumActiveVertices(), 4u) << fx->GetName();
        const float* p = sub->GetPositions(0);
        CVector3 centre(0, 0, 0);
        for (int j = 0; j < 4; ++j) centre = centre + CVector3(p[3 * j] / 4, p[3 * j + 1] / 4, p[3 * j + 2] / 4);
        // Made and risen once: one unit above the emitter, in the node's space.
        const CVector3 risen = at + CVector3(0, 0, 1);
        EXPECT_NEAR(centre.x, risen.x, 1e-4f) << fx->GetName();
        EXPECT_NEAR(centre.y, risen.y, 1e-4f) << fx->GetName();
        EXPECT_NEAR(centre.z, risen.z, 1e-4f) << fx->GetName();
    }
    const CBoundingSphere& bound = top->GetModel()->GetNode()->GetOwnBound();
    EXPECT_EQ(bound.GetCentre(), CVector3(5, 6, 7));
    EXPECT_EQ(bound.radius, 6.0f);
    EXPECT_EQ(local->GetModel()->GetNode()->GetOwnBound().radius, 8.0f);
}

TEST_F(ScriptedParticles, CountResizesThisModelAtOnceAndEveryOtherAtItsNextRun)
{
    CScriptedParticle* a = Scripted("_a");
    CScriptedParticle* b = Scripted("_b");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(a->SetProperty("script", CValue("s.ps")), 0);
    ASSERT_EQ(b->SetProperty("script", CValue("s.ps")), 0);
    ASSERT_TRUE(a->Update(16.0f));
    ASSERT_TRUE(b->Update(16.0f));
    ASSERT_EQ(b->GetModel()->GetStorageCount(), 10u);
    EXPECT_EQ(a->SetBuiltinProperty("count", CValue(20u)), kPropertyHandled);
    EXPECT_EQ(a->GetModel()->GetStorageCount(), 20u);
    EXPECT_EQ(a->GetModel()->GetSubMesh()->GetNumVertices(), 80u);
    EXPECT_EQ(b->GetProperty("count").AsULong(), 20u);
    ASSERT_TRUE(b->Update(16.0f));
    EXPECT_EQ(b->GetModel()->GetStorageCount(), 20u);
    // More quads than 16-bit indices reach: refused, nothing changes.
    EXPECT_EQ(a->SetBuiltinProperty("count", CValue(16385u)), kPropertyRefused);
    EXPECT_EQ(a->GetProperty("count").AsULong(), 20u);
    EXPECT_EQ(a->GetModel()->GetStorageCount(), 20u);
    // Without a model "count" is refused both ways.
    CScriptedParticle* empty = Scripted("_empty");
    CValue value;
    EXPECT_EQ(empty->GetBuiltinProperty("count", value), kPropertyRefused);
    EXPECT_EQ(empty->SetBuiltinProperty("count", CValue(3u)), kPropertyRefused);
}

TEST_F(ScriptedParticles, HiddenOrDisabledEffectDoesNotAdvance)
{
    CScriptedParticle* fx = Scripted();
    ASSERT_NE(fx, nullptr);
    ASSERT_EQ(fx->SetProperty("script", CValue("s.ps")), 0);
    ASSERT_TRUE(fx->Update(16.0f));
    const uint32_t slot = fx->GetModel()->GetNextSlot();
    ASSERT_GT(slot, 0u);
    fx->SetHidden(true);
    ASSERT_TRUE(Run(fx, 3, 16.0f));
    fx->SetHidden(false);
    fx->Disable();
    ASSERT_TRUE(Run(fx, 3, 16.0f));
    EXPECT_EQ(fx->GetModel()->GetNextSlot(), slot);
    fx->Enable();
    ASSERT_TRUE(fx->Update(16.0f));
    EXPECT_EQ(fx->GetModel()->GetNextSlot(), slot + 1);
}

TEST_F(ScriptedParticles, ScriptsThatCannotRunAreRefused)
{
    CScriptedParticle* fx = Scripted();
    ASSERT_NE(fx, nullptr);
    for (const char* property : {"holdscript", "script"})
        for (const char* name : {"bare.ps", "missing.ps", "s.pm"})
            EXPECT_EQ(fx->SetBuiltinProperty(property, CValue(name)), kPropertyRefused) << property << " " << name;
    EXPECT_EQ(fx->GetModel(), nullptr);
    // The name is kept all the same.
    EXPECT_EQ(fx->GetProperty("holdscript").AsString(), "s.pm");
    EXPECT_EQ(fx->SetBuiltinProperty("holdscript", CValue("s.ps")), kPropertyHandled);
    EXPECT_TRUE(Loaded("s.ps"));
}

}  // namespace
