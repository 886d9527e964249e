#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/MemoryHooks.h"
#include "core/ProgramClasses.h"
#include "core/StorageMedium.h"
#include "media/sound/NullSoundManagers.h"
#include "media/sound/Sound.h"
#include "storage/BinaryBlob.h"
#include "storage/MemoryStore.h"
#include "storage/ResourceManager.h"
#include "support/CaptureStdout.h"
#include "support/LogRecorder.h"
#include "support/PackHostFixture.h"
#include "support/RecordingSoundManager.h"
#include "support/SkipPolicy.h"
#include "support/SourceTree.h"

namespace {

// Counts the events a source sends.
template <class E>
struct CountingSink : CEventSink<E> {
    int count = 0;
    bool HandleEvent(E&, typename CEventSink<E>::SourceType*) override
    {
        ++count;
        return true;
    }
};

std::unique_ptr<CZOVObject> Create(uint32_t id)
{
    EnlistMediaSoundClasses();
    RegisterStaticClasses();
    return std::unique_ptr<CZOVObject>(GetClassManager()->CreateObject(id, nullptr));
}

TEST(NullSoundManagers, AcceptEverythingAndPlayNothing)
{
    std::unique_ptr<CZOVObject> object = Create(CNull2DSoundManager::kClassID);
    auto* sounds = dynamic_cast<C2DSoundManager*>(object.get());
    ASSERT_NE(sounds, nullptr);
    CountingSink<CSoundEvent> soundSink;
    sounds->AddSink(&soundSink);
    std::string description;
    sounds->GetDescription(description);
    EXPECT_EQ(description, "Null 2D-Sound Manager");
    int32_t id = -1;
    EXPECT_EQ(sounds->PlaySample(nullptr, id, 1, 0, 1.0f, 0.0f), 0);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(sounds->LoadSample(nullptr, id, 1, 0, 1.0f, 0.0f), 0);
    EXPECT_EQ(id, 2);
    EXPECT_EQ(sounds->PlaySample(nullptr, id, 1, 0, 1.0f, 0.0f), 0);
    EXPECT_EQ(id, 3);
    uint8_t status = 0;
    EXPECT_EQ(sounds->GetSampleStatus(3, status), 0);
    EXPECT_EQ(status, 2);
    EXPECT_FALSE(sounds->IsAvailable());
    EXPECT_EQ(sounds->PlaySampleByName("beep.vbx", id, 1, 0, 1.0f, 0.0f), 2);
    EXPECT_EQ(sounds->LoadSampleByName("beep.vbx", id, 1, 0, 1.0f, 0.0f), 2);
    EXPECT_EQ(sounds->SetSamplePitch(3, 1.0f), 2);
    for (int32_t answer : {sounds->PauseSample(3), sounds->ResumeSample(3), sounds->StopSample(3),
                           sounds->StopAllSamples(), sounds->SetSampleVolume(3, 0.5f), sounds->SetSamplePan(3, 0.5f),
                           sounds->PlayLoadedSample(3, 1, 0)})
        EXPECT_EQ(answer, 0);

    std::unique_ptr<CZOVObject> streamObject = Create(CNullStreamManager::kClassID);
    auto* streams = dynamic_cast<CStreamManager*>(streamObject.get());
    ASSERT_NE(streams, nullptr);
    CountingSink<CStreamEvent> streamSink;
    streams->AddSink(&streamSink);
    streams->GetDescription(description);
    EXPECT_EQ(description, "Null Stream Manager");
    for (int32_t answer : {streams->Reserved(), streams->LoadStream("m", 0, 1, 1.0f), streams->PlayStream("m", 1, 1, 1.0f),
                           streams->PlayLoadedStream(0, 1, 1.0f), streams->PauseStream(0), streams->ResumeStream(0),
                           streams->StopStream(5), streams->StopAllStreams(), streams->SetStreamVolume(0, 2.0f)})
        EXPECT_EQ(answer, 0);
    EXPECT_EQ(soundSink.count, 0);
    EXPECT_EQ(streamSink.count, 0);
    // No null 3D manager is made: its class has no factory.
    EXPECT_EQ(GetClassManager()->FindFactory(23005), nullptr);
}

// Listener at the origin looking along +Y with +X to its right and +Z up.
constexpr float kOrigin[3] = {0, 0, 0};
constexpr float kAxes[3][4] = {{1, 0, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 0}};

TEST(PositionalPlay, FallsOffWithDistanceAndCallsNothingWhenInaudible)
{
    CRecordingSoundManager manager;
    const float far[3] = {500, 0, 0};
    int32_t id = 7;
    EXPECT_EQ(manager.PlaySampleByNameAttenuated("beep.vbx", id, 1, 2, far, kOrigin, 1.0f, 0, 0), kSoundInaudible);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(manager.PlaySamplePositioned(nullptr, id, 1, 2, far, kOrigin, kAxes, 1.0f, 0, 0), kSoundInaudible);
    const float nan[3] = {NAN, 0, 0};
    EXPECT_EQ(manager.LoadSampleAttenuated(nullptr, id, 1, 2, nan, kOrigin, 1.0f, 0, 0), kSoundInaudible);
    const float near[3] = {0.5f, 0, 0};
    EXPECT_EQ(manager.LoadSampleAttenuated(nullptr, id, 1, 2, near, kOrigin, NAN, 0, 0), kSoundInaudible);
    EXPECT_TRUE(manager.calls.empty());

    EXPECT_EQ(manager.PlaySampleByNameAttenuated("beep.vbx", id, 3, 4, near, kOrigin, 1.0f, 0, 0), 0);
    ASSERT_EQ(manager.calls.size(), 1u);
    EXPECT_EQ(manager.calls[0].op, "PlaySampleByName");
    EXPECT_EQ(manager.calls[0].name, "beep.vbx");
    EXPECT_EQ(manager.calls[0].loopCount, 3u);
    EXPECT_EQ(manager.calls[0].priority, 4u);
    EXPECT_NEAR(manager.calls[0].volume, 1.0f - 4e-6f * 0.25f, 1e-6f);
    EXPECT_GT(manager.calls[0].volume, 0.999f);
    EXPECT_EQ(manager.calls[0].pan, 0.0f);
    EXPECT_EQ(id, 1);

    // Within the near radius the attenuated volume is multiplied.
    const float five[3] = {0, 5, 0};
    EXPECT_EQ(manager.LoadSampleAttenuated(nullptr, id, 1, 2, five, kOrigin, 0.4f, 10.0f, 2.0f), 0);
    EXPECT_EQ(manager.calls.back().op, "LoadSample");
    EXPECT_FLOAT_EQ(manager.calls.back().volume, 2.0f * 0.4f * (1.0f - 4e-6f * 25.0f));
    const float eleven[3] = {0, 11, 0};
    EXPECT_EQ(manager.LoadSampleAttenuated(nullptr, id, 1, 2, eleven, kOrigin, 0.4f, 10.0f, 2.0f), 0);
    EXPECT_FLOAT_EQ(manager.calls.back().volume, 0.4f * (1.0f - 4e-6f * 121.0f));
    // The manager's answer goes back unchanged.
    manager.answer = 100;
    EXPECT_EQ(manager.PlaySampleAttenuated(nullptr, id, 1, 2, five, kOrigin, 1.0f, 0, 0), 100);
}

TEST(PositionalPlay, PansByTheListenerAxes)
{
    const struct {
        const char* name;
        float source[3];
        float pan;
    } cases[] = {{"Right", {10, 0, 0}, 1.0f},
                 {"Left", {-10, 0, 0}, -1.0f},
                 {"Ahead", {0, 10, 0}, 0.0f},
                 {"Above", {0, 0, 10}, 0.0f},
                 {"RightAhead", {10, 10, 0}, float(M_SQRT1_2)},
                 {"AtTheListener", {0, 0, 0}, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CRecordingSoundManager manager;
        int32_t id = 0;
        EXPECT_EQ(manager.PlaySampleByNamePositioned("hum.vbx", id, 1, 2, c.source, kOrigin, kAxes, 1.0f, 0, 0), 0);
        ASSERT_EQ(manager.calls.size(), 1u);
        EXPECT_EQ(manager.calls[0].op, "PlaySampleByName");
        EXPECT_NEAR(manager.calls[0].pan, c.pan, 1e-6f);
        const float d2 = c.source[0] * c.source[0] + c.source[1] * c.source[1] + c.source[2] * c.source[2];
        EXPECT_FLOAT_EQ(manager.calls[0].volume, 1.0f - d2 / 250000.0f);
    }
    // Below 0.05 the pan is 0 and nothing plays.
    CRecordingSoundManager manager;
    const float right[3] = {490, 0, 0};
    int32_t id = 5;
    EXPECT_EQ(manager.LoadSamplePositioned(nullptr, id, 1, 2, right, kOrigin, kAxes, 1.0f, 0, 0), kSoundInaudible);
    EXPECT_EQ(id, 0);
    EXPECT_TRUE(manager.calls.empty());
    const float listener[3] = {100, 100, 0};
    const float beside[3] = {110, 100, 0};
    EXPECT_EQ(manager.LoadSampleByNamePositioned("x", id, 1, 2, beside, listener, kAxes, 0.5f, 0, 0), 0);
    EXPECT_EQ(manager.calls.back().pan, 1.0f);
}

// The sample disc's base pack as `make disc` builds it, through "ResMgr".
struct SampleSounds : testing::Test, PackHostFixture {
    CResourceManager manager{0};
    void SetUp() override
    {
        const std::filesystem::path pack = SourceDir() / "data/disc/ZOVRNM/BASE.PAK";
        if (!std::filesystem::exists(pack)) ZOV_SKIP_OR_FAIL_IN_CI() << "make disc has not made " << pack;
        std::filesystem::copy_file(pack, host / "disc.pak");
        EnlistStorageClasses();
        EnlistMediaSoundClasses();
        RegisterStaticClasses();
        SetStorageMedium(kMediumHost);
        GetClassManager()->RegisterObject("ResMgr", &manager);
        for (uint32_t id : {CBinGenerator::kClassID, CSoundGenerator::kClassID})
            ASSERT_EQ(manager.LoadGenerator(id, nullptr), 0);
        std::string name;
        CaptureStdout out;
        ASSERT_EQ(manager.LoadPackage("disc.pak", name, 0), 0);
        const std::string text = out.Take();
        // Only the kinds this test loads generators for must be known; the
        // pack's other kinds have generators of their own elsewhere.
        for (const char* extension : {"(\"vbx\")", "(\"bin\")"})
            EXPECT_EQ(text.find(std::string("Bad resource extension ") + extension), std::string::npos) << text;
    }
    void TearDown() override { GetClassManager()->UnregisterObject("ResMgr"); }
};

TEST_F(SampleSounds, LoadFromThePackAsSounds)
{
    for (const char* file : {"beep.vbx", "chord.vbx", "hum.vbx"}) {
        SCOPED_TRACE(file);
        CResource* resource = nullptr;
        CaptureStdout out;
        ASSERT_EQ(manager.GetResource(file, resource, nullptr, nullptr), 0) << out.Take();
        auto* sound = dynamic_cast<CSound*>(resource);
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(sound->GetResTypeID(), 2815);
        EXPECT_EQ(sound->GetSize(), sound->GetDataSize() + 40);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(sound->GetData()) % 64, 0u);
        const std::filesystem::path source = SourceDir() / "data/packs/base/sound" / file;
        EXPECT_EQ(sound->GetDataSize(), std::filesystem::file_size(source));
        EXPECT_EQ(std::memcmp(sound->GetData(), std::string(file) == "chord.vbx" ? "VBMX" : "VAGp", 4), 0);
        EXPECT_TRUE(sound->IsPurgeable());
        sound->SetResident(1);
        EXPECT_FALSE(sound->IsPurgeable());
        sound->Unload();
        EXPECT_EQ(sound->GetDataSize(), 0u);
        EXPECT_EQ(sound->IsResident(), 0);
        EXPECT_EQ(sound->GetData(), nullptr);
    }
}

void* FailAligned(size_t, size_t) { return nullptr; }
void* Allocate(size_t size) { return std::malloc(size); }
void* Reallocate(void* p, size_t size) { return std::realloc(p, size); }
void Deallocate(void* p) { std::free(p); }

TEST(SoundGenerator, ReadsAWholeStoreAndFailsWithoutMemory)
{
    std::unique_ptr<CZOVObject> object = Create(CSoundGenerator::kClassID);
    auto* generator = dynamic_cast<CSoundGenerator*>(object.get());
    ASSERT_NE(generator, nullptr);
    EXPECT_STREQ(generator->GetTypeName(), "Generic Sound Buffer");
    EXPECT_STREQ(generator->GetExtension(), "vbx");
    EXPECT_EQ(generator->GetResTypeID(), 2815);
    EXPECT_TRUE(GetClassManager()->FindFactory(CSoundGenerator::kClassID)->HasCategory("Resource"));
    EXPECT_STREQ(GetClassManager()->FindFactory(CSoundGenerator::kClassID)->GetBaseClassName(),
                 "CResourceGenerator");

    CMemoryStore item;
    item.Open();
    item.Write("VAGp0123456789", 14);
    item.SeekToEnd();
    CResource* resource = nullptr;
    ASSERT_EQ(generator->LoadResource(nullptr, resource, "t.vbx", item, nullptr, nullptr, 1), 0);
    auto* sound = dynamic_cast<CSound*>(resource);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->GetDataSize(), 14u);
    EXPECT_EQ(std::memcmp(sound->GetData(), "VAGp0123456789", 14), 0);
    EXPECT_EQ(sound->GetSize(), 54u);
    generator->DestroyResource(nullptr, resource);

    // An empty sound would play nothing as if it played.
    CMemoryStore empty;
    empty.Open();
    {
        CLogRecorder log;
        resource = nullptr;
        EXPECT_EQ(generator->LoadResource(nullptr, resource, "ui_select_button.vbx", empty, nullptr, nullptr, 1), 1);
        EXPECT_EQ(resource, nullptr);
        EXPECT_TRUE(log.Has(kLogError, "Sound resource \"ui_select_button.vbx\" is empty"));
    }

    ASSERT_EQ(InstallMemoryFunctions(nullptr, nullptr, Allocate, FailAligned, Reallocate, Deallocate), 1);
    resource = nullptr;
    const int32_t result = generator->LoadResource(nullptr, resource, "t.vbx", item, nullptr, nullptr, 1);
    RemoveMemoryFunctions();
    EXPECT_EQ(result, 100);
    EXPECT_EQ(resource, nullptr);
}

}  // namespace
