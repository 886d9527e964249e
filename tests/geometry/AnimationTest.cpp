#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/StorageMedium.h"
#include "engine3d/WorldNode.h"
#include "geometry/Animation.h"
#include "geometry/Model.h"
#include "geometry/GeometryReader.h"
#include "geometry/GeometryWriter.h"
#include "storage/MemoryStore.h"
#include "storage/ResourceManager.h"
#include "support/CaptureStdout.h"
#include "support/LogRecorder.h"
#include "support/PackHostFixture.h"
#include "support/VrmlText.h"

namespace {

const char* const kClipsText = R"(Animation {
  clips [
    Clip { name "open" start 0 end 2 loop FALSE autostart TRUE }
    Clip { name "spin" start 1 end 1.5 loop TRUE autostart FALSE }
  ]
  tracks [
    Track {
      node ""
      times [
        0 1 2
      ]
      positions [
        0 0 0
        0 0 5
        2 0 10
      ]
      rotations [
        1 0 0 0
        0.707106769 0 0 0.707106769
        0 0 0 1
      ]
    }
    Track {
      node "hatch"
      times [
        0 2
      ]
      rotations [
        1 0 0 0
        0.707106769 0.707106769 0 0
      ]
    }
  ]
}
)";

TEST(AnimationRes, ReadsClipsAndTracksAndWritesThemBackUnchanged) {
    CAnimationRes animation;
    auto store = TextStore(kClipsText);
    ASSERT_EQ(GeometryReader::ReadAnimationFile(*store, animation), 0);
    std::list<std::string> names;
    animation.GetAnimationNames(names);
    EXPECT_EQ(names, (std::list<std::string>{"open", "spin"}));
    const CAnimation* spin = animation.FindAnimation("spin");
    ASSERT_NE(spin, nullptr);
    EXPECT_FLOAT_EQ(spin->start, 1.0f);
    EXPECT_FLOAT_EQ(spin->end, 1.5f);
    EXPECT_EQ(spin->looping, 1);
    EXPECT_EQ(spin->autoStart, 0);
    EXPECT_EQ(animation.FindAnimation("close"), nullptr);
    ASSERT_NE(animation.FindTrack("hatch"), nullptr);
    EXPECT_TRUE(animation.FindTrack("hatch")->positions.empty());
    EXPECT_EQ(AnimationWriter::Write(animation), kClipsText);
}

TEST(AnimationRes, SamplesLinearPositionsAndShorterArcRotationsClampedToTheKeys) {
    CAnimationRes animation;
    auto store = TextStore(kClipsText);
    ASSERT_EQ(GeometryReader::ReadAnimationFile(*store, animation), 0);
    const CAnimationTrack& root = *animation.FindTrack("");
    const float h = std::sqrt(0.5f);
    struct Case {
        float t;
        CVector3 position;
        CQuaternion rotation;
    };
    const float q = std::cos(3.14159265f / 8); // a quarter of the way round z: 45 degrees
    const Case cases[] = {
        {-1.0f, {0, 0, 0}, {1, 0, 0, 0}},
        {0.0f, {0, 0, 0}, {1, 0, 0, 0}},
        {0.5f, {0, 0, 2.5f}, {q, 0, 0, std::sin(3.14159265f / 8)}},
        {1.0f, {0, 0, 5}, {h, 0, 0, h}},
        {1.5f, {1, 0, 7.5f}, {q * 0 + std::cos(3.0f * 3.14159265f / 8), 0, 0, std::sin(3.0f * 3.14159265f / 8)}},
        {2.0f, {2, 0, 10}, {0, 0, 0, 1}},
        {9.0f, {2, 0, 10}, {0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        CVector3 p(7, 7, 7);
        CQuaternion r(0, 1, 0, 0);
        EXPECT_EQ(CAnimationRes::Sample(root, c.t, p, r), 3) << c.t;
        EXPECT_NEAR(p.x, c.position.x, 1e-5f) << c.t;
        EXPECT_NEAR(p.z, c.position.z, 1e-5f) << c.t;
        EXPECT_NEAR(r.w, c.rotation.w, 1e-5f) << c.t;
        EXPECT_NEAR(r.z, c.rotation.z, 1e-5f) << c.t;
        EXPECT_NEAR(r.x, 0.0f, 1e-6f) << c.t;
    }
    // A track without positions leaves the position as given.
    CVector3 p(7, 7, 7);
    CQuaternion r;
    EXPECT_EQ(CAnimationRes::Sample(*animation.FindTrack("hatch"), 1.0f, p, r), 2);
    EXPECT_EQ(p, CVector3(7, 7, 7));
    EXPECT_NEAR(r.x, std::sin(3.14159265f / 8), 1e-5f);
}

TEST(AnimationRes, SampleStaysOnTheKeysForTimesThatAreNotNumbers) {
    // Sized exactly, so a read past the keys leaves the vectors' blocks.
    CAnimationTrack track;
    track.times = {0.0f, 1.0f, 2.0f};
    track.positions = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    const struct {
        float t;
        float x;
    } cases[] = {
        {std::nanf(""), 1.0f},
        {-INFINITY, 1.0f},
        {INFINITY, 3.0f},
        {1.5f, 2.5f},
    };
    for (const auto& c : cases) {
        CVector3 p;
        CQuaternion r;
        EXPECT_EQ(CAnimationRes::Sample(track, c.t, p, r), 1) << c.t;
        EXPECT_EQ(p, CVector3(c.x, 0, 0)) << c.t;
    }
}

TEST(AnimationRes, ZeroAndOverlongRotationKeysAreNormalisedSafely) {
    CAnimationRes animation;
    auto store = TextStore("Animation { tracks [ Track { times [ 0 1 2 ] rotations [ 0 0 0 0  0 0 0 2  0 0 3e30 0 ] } ] }");
    ASSERT_EQ(GeometryReader::ReadAnimationFile(*store, animation), 0);
    const CAnimationTrack& track = animation.GetTracks()[0];
    EXPECT_EQ(track.rotations[0].w, 1.0f);
    EXPECT_EQ(track.rotations[1].z, 1.0f);
    EXPECT_EQ(track.rotations[2].y, 1.0f); // its squared length overflows a float
    CVector3 p;
    CQuaternion r;
    CAnimationRes::Sample(track, 0.5f, p, r);
    EXPECT_TRUE(std::isfinite(r.w) && std::isfinite(r.z));
    EXPECT_NEAR(r.w, std::sqrt(0.5f), 1e-5f);
}

class AnimationFiles : public ::testing::Test, public PackHostFixture {
protected:
    void SetUp() override {
        EnlistProgramClasses();
        RegisterStaticClasses();
        SetStorageMedium(kMediumHost);
        manager = std::make_unique<CResourceManager>(0);
        manager->SetCacheLimit(CResourceManager::kDefaultCacheLimit);
        GetClassManager()->RegisterObject("ResMgr", manager.get());
        for (uint32_t id : {15010u, 15012u, 15013u, 15014u, 15015u, uint32_t(CAnimationGenerator::kClassID)})
            ASSERT_EQ(manager->LoadGenerator(id, nullptr), 0);
    }
    void TearDown() override { GetClassManager()->UnregisterObject("ResMgr"); }
    std::unique_ptr<CResourceManager> manager;
};

TEST_F(AnimationFiles, MalformedAnimationsAreRefusedWholeWithTheirReason) {
    struct Case {
        const char* item;
        const char* text;
        const char* reason;
    };
    const Case cases[] = {
        {"order.ani", "Animation { tracks [ Track { times [ 0 2 1 ] } ] }", "times: not ascending"},
        {"same.ani", "Animation { tracks [ Track { times [ 0 1 1 ] } ] }", "times: not ascending"},
        {"nan.ani", "Animation { tracks [ Track { times [ 0 nan ] } ] }", "syntax error"},
        // The node reader drops a field holding a number no float can hold
        // (naming it), so the track is left without its times.
        {"inf.ani", "Animation { tracks [ Track { times [ 0 1e39 ] } ] }", "times missing"},
        {"pos.ani", "Animation { tracks [ Track { times [ 0 1 ] positions [ 0 0 0 1 1 ] } ] }",
         "positions: 5 numbers where 6 belong"},
        {"rot.ani", "Animation { tracks [ Track { times [ 0 ] rotations [ 1 0 0 ] } ] }",
         "rotations: 3 numbers where 4 belong"},
        {"notimes.ani", "Animation { tracks [ Track { node \"a\" positions [ 0 0 0 ] } ] }", "times missing"},
        {"end.ani", "Animation { clips [ Clip { name \"a\" start 2 end 1 } ] }", "end before start"},
        {"noname.ani", "Animation { clips [ Clip { start 0 end 1 } ] }", "name missing"},
        {"loop.ani", "Animation { clips [ Clip { name \"a\" loop 1 } ] }", "loop: expected TRUE or FALSE"},
        {"keyword.ani", "Animation { clips [ Track { times [ 0 ] } ] }", "unknown node keyword track"},
        {"top.ani", "Model { }", "unknown node keyword model"},
    };
    std::vector<std::pair<std::string, std::string>> items;
    for (const Case& c : cases) items.emplace_back(c.item, c.text);
    WritePack("a.pak", items);
    std::string name;
    ASSERT_EQ(manager->LoadPackage("a.pak", name, 0), 0);
    for (const Case& c : cases) {
        CLogRecorder log;
        CResource* r = nullptr;
        int32_t result = 0;
        {
            CaptureStdout quiet; // gtest's own failure lines would go there too: checks come after
            result = manager->GetResource(c.item, r, nullptr, nullptr);
        }
        EXPECT_EQ(result, 1) << c.item;
        EXPECT_EQ(r, nullptr) << c.item;
        bool reported = false;
        for (const auto& [level, line] : log.lines)
            reported |= level == kLogError && line.rfind(std::string(c.item) + ": ", 0) == 0 &&
                        line.find(c.reason) != std::string::npos;
        EXPECT_TRUE(reported) << c.item << (log.lines.empty() ? "" : ": " + log.lines.back().second);
        EXPECT_FALSE(manager->IsResourceLoaded(c.item));
    }
}

TEST_F(AnimationFiles, ModelAndEachInstanceHoldTheirOwnAnimationReference) {
    WritePack("m.pak", {{"door.ani", kClipsText},
                        {"door.pmdl", "Model { root World { name \"door\" animation \"door.ani\" "
                                      "children [ World { name \"hatch\" animation \"gone.ani\" } ] } }"}});
    std::string name;
    CLogRecorder log;
    ASSERT_EQ(manager->LoadPackage("m.pak", name, 0), 0);
    CResource* r = nullptr;
    {
        CaptureStdout quiet;
        ASSERT_EQ(manager->GetResource("door.pmdl", r, nullptr, nullptr), 0);
    }
    auto* model = dynamic_cast<CModel*>(r);
    ASSERT_NE(model, nullptr);
    // The name that does not resolve stays a warning; the other resolves.
    bool warned = false;
    for (const auto& [level, line] : log.lines)
        warned |= level == kLogWarning && line == "door.pmdl: animation gone.ani is not available; the model loads without it";
    EXPECT_TRUE(warned);
    CAnimationRes* animation = model->GetRoot()->GetAnimation();
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->GetNameText(), "door.ani");
    EXPECT_EQ(animation->GetRefCount(), 1);

    CWorldNode* a = CModel::CreateInstance(model, nullptr);
    CWorldNode* b = CModel::CreateInstance(model, nullptr);
    a->AddRef();
    b->AddRef();
    EXPECT_EQ(a->GetAnimation(), animation);
    EXPECT_EQ(b->GetAnimation(), animation);
    EXPECT_EQ(animation->GetRefCount(), 3);
    const uint32_t cached = manager->GetCacheCount();

    // The model lets its own go (dependency release) and comes back whole.
    model->ReleaseDependencies();
    EXPECT_EQ(model->GetRoot()->GetAnimation(), nullptr);
    EXPECT_EQ(animation->GetRefCount(), 2);
    model->LoadDependencies(nullptr);
    EXPECT_EQ(model->GetRoot()->GetAnimation(), animation);
    EXPECT_EQ(animation->GetRefCount(), 3);

    // Resting in the cache, the model gives its dependencies back; the
    // instances keep the animation out of the cache until the last goes.
    manager->ReleaseResource(r);
    EXPECT_EQ(animation->GetRefCount(), 2);
    a->Release();
    EXPECT_EQ(animation->GetRefCount(), 1);
    EXPECT_EQ(manager->GetCacheCount(), cached + 1); // only the model
    b->Release();
    EXPECT_EQ(manager->GetCacheCount(), cached + 2); // now the animation too
}

} // namespace
