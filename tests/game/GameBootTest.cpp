// The game booted as flightgame boots it, on the sample disc.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/TempDir.h"
#include "platform/kernel/EeKernel.h"
#include "engine3d/Abs3DEngine.h"
#include "media/video/PS2VideoManager.h"
#include "actorctrl/DataGraph2D.h"
#include "ai/AITask.h"
#include "ai/Brain.h"
#include "ai/FollowRoute.h"
#include "collision/ProceduralSphere.h"
#include "collision/CollisionTask.h"
#include "core/ClassManager.h"
#include "hud/PS2Console.h"
#include "core/TaskManager.h"
#include "core/ValueList.h"
#include "craft/Craft.h"
#include "engine3d/CameraView.h"
#include "engine3d/Renderer.h"
#include "engine3d/Texture.h"
#include "engine3d/Viewport.h"
#include "engine3d/Voskar3DEngine.h"
#include "gl/GL.h"
#include "game/VoskarGame.h"
#include "gameflow/Overseer.h"
#include "god/AbsGameObjectDB.h"
#include "god/Actor.h"
#include "god/Camera.h"
#include "hud/FontManager.h"
#include "hud/FontResource.h"
#include "media/catalog/CatalogManager.h"
#include "media/sound/Adapted3DSoundManager.h"
#include "media/sound/PS2SoundManager.h"
#include "input/ps2/PS2JoystickEvent.h"
#include "motion/CameraMan.h"
#include "motion/PlayerFlightModel.h"
#include "motion/ThrustMaster.h"
#include "particles/FastParticles.h"
#include "particles/ParticleCtrl.h"
#include "particles/ScriptedParticle.h"
#include "particles/SpriteParticles.h"
#include "particles/Starfield.h"
#include "particles/VaporTrail.h"
#include "particles/script/ParticleModel.h"
#include "powers/ZenthBundle.h"
#include "powers/ZenthHost.h"
#include "powers/ZenthHostMgr.h"
#include "powers/ZenthPowerDataRes.h"
#include "platform/host/FrameClock.h"
#include "platform/sound/LibSd.h"
#include "script/ScriptEngine.h"
#include "storage/Package.h"
#include "storage/ResourceManager.h"
#include "support/TestDisc.h"
#include "weapons/DamageEvent.h"
#include "weapons/Explosion.h"
#include "weapons/ExplosionManager.h"
#include "weapons/ProjectileCtrl.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponsGroup.h"

namespace {

// Each line must come after the one before it.
void ExpectInOrder(const std::string& log, std::initializer_list<const char*> lines)
{
    size_t at = 0;
    for (const char* line : lines) {
        const size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << log;
        at = found;
    }
}

// The log's warnings that a named resource was not found (and a default
// drawn in its place), one a line: empty when every name was found.
std::string MissingResourceLines(const std::string& log)
{
    std::istringstream lines(log);
    std::string missing;
    for (std::string line; std::getline(lines, line);)
        if (line.find("Could not find resource") != std::string::npos) missing += line + "\n";
    return missing;
}

// The first frame of the sample disc: the model in front of the camera,
// textured with its own crate texture and lit by the scene's light, over the
// terrain seen from above with its hills, fogged more with distance, under
// the sky (the scene's background and fog colour).
struct SRgb {
    int r, g, b;
};

SRgb Pixel(const CTexture& picture, uint32_t x, uint32_t y)
{
    const uint32_t p = picture.GetPixel32(x, y);
    return {int(p & 0xFF), int(p >> 8 & 0xFF), int(p >> 16 & 0xFF)};
}

// The mean over a square of 2 * half + 1 pixels a side (evens out a
// texture's pattern).
SRgb Mean(const CTexture& picture, uint32_t x, uint32_t y, uint32_t half)
{
    int r = 0, g = 0, b = 0, n = 0;
    for (uint32_t v = y - half; v <= y + half; ++v)
        for (uint32_t u = x - half; u <= x + half; ++u, ++n) {
            const SRgb p = Pixel(picture, u, v);
            r += p.r, g += p.g, b += p.b;
        }
    return {r / n, g / n, b / n};
}

int Distance(SRgb a, SRgb b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

std::string Text(SRgb c) { return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b); }

void ExpectTheComposedSampleScene(const CTexture& picture)
{
    const SRgb sky{150, 175, 210};
    for (const auto& [x, y] : {std::pair{5u, 5u}, {634u, 5u}, {320u, 20u}})
        EXPECT_EQ(Distance(Pixel(picture, x, y), sky), 0) << x << "," << y << ": " << Text(Pixel(picture, x, y));

    // The box's two sides in view: orange, which the grey and white checker
    // drawn for a missing texture cannot give under a white light, and one
    // brighter than the other, which only the light makes of one texture.
    const SRgb left = Mean(picture, 280, 250, 12), right = Mean(picture, 375, 240, 12);
    for (const SRgb side : {left, right}) {
        EXPECT_GT(side.r, side.g) << Text(side);
        EXPECT_GT(side.g, side.b + 30) << Text(side);
    }
    EXPECT_GT(right.r + right.g + right.b, (left.r + left.g + left.b) * 5 / 4) << Text(left) << " " << Text(right);

    // Under the box the terrain, green; seen from underneath it would be
    // culled, leaving the sky. The skyline, where the sky ends, rises and
    // falls with the hills; the farthest terrain, just under it, is nearer
    // the fog's colour than the nearest (just above the sample page's band
    // at the bottom), yet not lost in it.
    unsigned highest = picture.height, lowest = 0;
    for (uint32_t x = 10; x < picture.width; x += 60) {
        uint32_t skyline = 0;
        while (skyline < picture.height && Distance(Pixel(picture, x, skyline), sky) == 0) ++skyline;
        highest = std::min(highest, unsigned(skyline));
        lowest = std::max(lowest, unsigned(skyline));
        ASSERT_LT(skyline + 2, picture.height) << x;
        const SRgb near = Pixel(picture, x, 400), far = Pixel(picture, x, skyline + 2);
        EXPECT_GT(near.g, near.r + 30) << x << ": " << Text(near);
        EXPECT_GT(near.g, near.b + 30) << x << ": " << Text(near);
        EXPECT_GT(Distance(near, sky), 150) << x << ": " << Text(near);
        EXPECT_LT(Distance(far, sky) + 60, Distance(near, sky)) << x << ": " << Text(far) << " " << Text(near);
        EXPECT_GT(Distance(far, sky), 0) << x << ": " << Text(far);
    }
    EXPECT_GT(highest, 40u);
    EXPECT_LT(lowest, 200u);
    EXPECT_GE(lowest - highest, 5u);

    // The sample page on the full-screen panel: a band over the bottom 40
    // lines, orange on the left half and blue on the right, over the scene
    // (the colours blend between x 274 and 366).
    const SRgb orange{224, 96, 32}, blue{32, 128, 224};
    for (const auto& [x, y] : {std::pair{2u, 409u}, {100u, 430u}, {250u, 447u}})
        EXPECT_LE(Distance(Pixel(picture, x, y), orange), 6) << x << "," << y << ": " << Text(Pixel(picture, x, y));
    for (const auto& [x, y] : {std::pair{390u, 409u}, {540u, 430u}, {637u, 447u}})
        EXPECT_LE(Distance(Pixel(picture, x, y), blue), 6) << x << "," << y << ": " << Text(Pixel(picture, x, y));

    // The level gauge on the band (200 x 12 at 420, 420), filled to its
    // middle: the grey checker of the default texture tinted yellow up to x
    // 520, the band's blue beyond it.
    for (const uint32_t x : {428u, 470u, 512u}) {
        const SRgb level = Mean(picture, x, 426, 4);
        EXPECT_LT(level.b, 40) << x << ": " << Text(level);
        EXPECT_GT(level.r, 60) << x << ": " << Text(level);
        EXPECT_LT(std::abs(level.r - level.g), 30) << x << ": " << Text(level);
    }
    for (const uint32_t x : {524u, 570u, 616u})
        EXPECT_LE(Distance(Pixel(picture, x, 426), blue), 6) << x << ": " << Text(Pixel(picture, x, 426));

    // The status text "Sample disc" (300 x 20 at 16, 414), white in the
    // default font, 11 units a line and a character: light pixels over the
    // orange band where its eleven cells stand, none past them.
    const auto light = [&](uint32_t x0, uint32_t x1) {
        int count = 0;
        for (uint32_t y = 414; y < 434; ++y)
            for (uint32_t x = x0; x < x1; ++x) {
                const SRgb p = Pixel(picture, x, y);
                if (p.g > 160 && p.b > 120) ++count;
            }
        return count;
    };
    EXPECT_GT(light(16, 16 + 121), 150);
    EXPECT_EQ(light(16 + 124, 316), 0);
}

// The screen shot the run left under its host root: a whole frame.
void ReadRunScreenShot(const STestDiscRun& run, CTexture& picture)
{
    const auto shot = run.hostFiles.find("screen.tga");
    ASSERT_NE(shot, run.hostFiles.end());
    std::string error;
    ASSERT_EQ(picture.ReadTga(reinterpret_cast<const uint8_t*>(shot->second.data()), shot->second.size(), error), 0)
        << error;
    ASSERT_EQ(picture.width, 640u);
    ASSERT_EQ(picture.height, 448u);
}

}  // namespace

TEST(GameBoot, TheSampleDiscRunsTheStartUpShowsTheBannerAndReachesTheStartPage)
{
    // Two seconds after the start-up the splash's curtain has closed and
    // opened again on the start page.
    // The curtain moves by the frames' real time: a fixed step of a
    // console frame makes the 120 frames two seconds however fast they run.
    setenv(host::kFrameStepSetting, "17", 1);
    const STestDiscRun run = BootTestDisc(kLastStartUpPulse + 120, kBootTestTimeoutSeconds, [](CVoskarGame& game) {
        const COverseer* overseer = game.GetOverseer();
        std::printf("probe: overseer state %u\n", overseer ? overseer->GetOverseerState() : 0u);
        std::printf("probe: start page %s\n", overseer && overseer->GetStartPage() ? "shown" : "missing");
        const CPS2Console* console = game.GetPlatformConsole();
        std::printf("probe: console page %s\n", console && console->GetDebugScreenHandle() ? "created" : "missing");
    });
    unsetenv(host::kFrameStepSetting);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0) << run.log;
    ExpectInOrder(run.log, {"Loading resource pakfile \"base.pak\"", "INFO: Starting input manager...",
                            "ZovGL USB initialization success.",
                            "INFO: Loading renderer information...",
                            "INFO: Creating render object...",
                            "INFO: Preparing 3D-Engine task...",
                            "INFO: Creating external camera...",
                            "INFO: Starting debug text manager...",
                            "INFO: Starting the 3D-Engine task...",
                            "INFO: Initializing the periodic controllers tasks...",
                            "INFO: Initializing the frame controllers tasks...",
                            "INFO: Initializing active object controller ...",
                            "INFO: Initializing the page-manager controller...",
                            "INFO: Second stage initialization of the Overseer...",
                            "INFO: Page \"OSDemoSplash.page\" successfully loaded on panel #3.",
                            "INFO: Initializing the metabase...",
                            "INFO: Loading default class scripts...",
                            "INFO: Scheduling collision-detection task...",
                            "INFO: Initializing the animation controller...",
                            "INFO: Scheduling AI task...",
                            "INFO: Initializing the UI controller task...",
                            "INFO: Loading sound system...",
                            "INFO: Sound manager for \"Adapted 3D Sound Manager using \"ZOVAL PS2 Sound "
                            "System\"\" successfully loaded and initialized.",
                            "INFO: Music manager for \"PlayStation 2 Streaming System\" successfully loaded and "
                            "initialized.",
                            "INFO: Loading video system...",
                            "INFO: Video manager for \"PS2 Video Manager\" successfully loaded and initialized.",
                            "INFO: Initializing shadow...",
                            "INFO: Initializing particle systems ...",
                            "INFO: Initializing lightning ...",
                            "INFO: Initializing little lerper ...",
                            "INFO: Initializing Surface ...",
                            "INFO: Initializing global glue controller...",
                            "INFO: Initializing simple-move controller...",
                            "INFO: Initializing hidden object manager...",
                            "INFO: Initializing shield controller ...",
                            "INFO: Initializing effect controller ...",
                            "INFO: Initializing the projectile controller...",
                            "INFO: Initializing the explosion system...",
                            "INFO: Creating origin ...",
                            "INFO: Creating Director...",
                            "INFO: Resetting and pausing the game clock...",
                            "INFO: Running autoexec script...",
                            "HELP: Welcome to \"Korvessan Taln Vandrellion\"",
                            "HELP: Version 2.0, Build 41",
                            "HELP: Built Mar  1 2002, 11:48:31",
                            "HELP: Running under Sony Playstation 2",
                            "INFO: Pad controls set",
                            "INFO: Sample controller map applied",
                            "INFO: Loading scene \"sample.scene\"...",
                            "INFO: All volatile objects removed from the database.",
                            "INFO: Loading scene \"samplescene.pmdl\"...",
                            "INFO: Scene successfully loaded.",
                            "INFO: Scene successfully loaded.",
                            "INFO: Page \"sample.page\" successfully loaded on panel #3.",
                            "INFO: Story mission m01_informant added successfully",
                            "INFO: Cutscene c02 added successfully",
                            "INFO: Training mission t01 added successfully",
                            "INFO: Bonus mission b01 added successfully",
                            "INFO: All GameBlock objects recorded in the CMissionStats object:",
                            "INFO: key: b02_raider",
                            "INFO: key: m01_informant",
                            "INFO: story mission",
                            "INFO: Playing sample \"beep.vbx\" (PlayID = 1) ...",
                            "INFO: Stream \"music\" playing. Channel:0 Loop:false",
                            "INFO: \"RunScript\" command successfully executed script file \"autoexec.con\"",
                            "INFO: Shutting down the game initialization task...",
                            "INFO: Calling demo start", "INFO: Done calling demo start",
                            "INFO: In pre-start screen", "INFO: Loading start page",
                            "INFO: Page \"OSStart.page\" successfully loaded on panel #3.",
                            "probe: overseer state 5", "probe: start page shown", "probe: console page created",
                            // The end of the run unloads everything, without
                            // a warning for an object the sample disc lacks.
                            "INFO: MUCKING WITH BINS! (Uninstall)",
                            "INFO: Sound managers destroyed.", "INFO: Streaming manager destroyed.",
                            "INFO: Video manager destroyed."});
    EXPECT_EQ(ErrorLines(run.log), "") << run.log;
    EXPECT_EQ(LinesStartingWith(run.log, "WARN:"), "") << run.log;
    EXPECT_EQ(MissingResourceLines(run.log), "") << run.log;
    // Each line once from the moment the registry is read: the console shows
    // it, and the registry turns the log's echo (with its wider prefixes)
    // off. The lines of reading the registry itself come before that.
    const size_t configured = run.log.rfind('\n', run.log.find("Loading resource pakfile \"base.pak\"")) + 1;
    const std::string afterSettings = run.log.substr(configured);
    // The echo's prefix is one blank wider than the console's; a message
    // that itself begins with blanks (a listing's indented lines) shows the
    // same way from the console, so only a wider prefix before text counts.
    for (const std::string echoed : {"DEBUG: ", "HELP:  ", "INFO:  "}) {
        std::string lines;
        for (size_t at = 0; at < afterSettings.size();) {
            const size_t end = std::min(afterSettings.find('\n', at), afterSettings.size());
            const std::string_view line(afterSettings.data() + at, end - at);
            if (line.size() > echoed.size() && line.starts_with(echoed) && line[echoed.size()] != ' ')
                lines.append(line).append(1, '\n');
            at = end + 1;
        }
        EXPECT_EQ(lines, "") << echoed;
    }
}

TEST(GameBoot, EverySampleModelFindsWhatItNamesInItsOwnPackage)
{
    // Probed at the end of the start-up's autoexec stage: every model of the
    // base package shown in turn, then a banner's clip listed and played.
    const STestDiscRun run = BootTestDisc(380, kBootTestTimeoutSeconds, [](CVoskarGame& game) {
        CPackage* base = nullptr;
        std::vector<std::string> names;
        if (auto* resources = FindNamedObject<CResourceManager>("ResMgr");
            resources && resources->GetPackageStore("base", base) == 0)
            base->GetItemNames(names);
        std::string errorText;
        int32_t errorArgument = 0;
        auto run = [&](const std::string& line) {
            std::printf("probe: %s gives %d\n", line.c_str(),
                        int(game.GetScriptEngine()->ExecuteLine(line, errorText, errorArgument, nullptr)));
        };
        for (const std::string& name : names) {
            const std::string extension = name.substr(name.rfind('.') + 1);
            if (extension == "pmdl" || extension == "mdl") run("ViewModel " + name);
        }
        for (const char* line : {"ViewModel missionfailed.pmdl", "la currmodel", "anim+ currmodel, banner"}) run(line);
    });
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(MissingResourceLines(run.log), "") << run.log;
    EXPECT_EQ(ErrorLines(run.log), "") << run.log;
    size_t shown = 0;
    for (size_t at = run.log.find("probe: ViewModel "); at != std::string::npos;
         at = run.log.find("probe: ViewModel ", at + 1), ++shown) {
        const std::string line = run.log.substr(at, run.log.find('\n', at) - at);
        EXPECT_NE(line.find(" gives 0"), std::string::npos) << line;
    }
    EXPECT_GE(shown, 12u);  // eleven models of the sample geometry, the banner again
    ExpectInOrder(run.log, {"probe: ViewModel missionfailed.pmdl gives 0", "INFO: Available animations:",
                            "INFO: Actor currmodel:", "INFO:   banner (Time range: 0.000000-2.000000, auto-start)",
                            "probe: la currmodel gives 0", "probe: anim+ currmodel, banner gives 0"});
}

TEST(GameBoot, ThePlatformSoundManagersAreNamedTaskedAndHeldByTheExplosionManagerWeaponsAndCrafts)
{
    const STestDiscRun run = BootTestDisc(380, kBootTestTimeoutSeconds, [](CVoskarGame& game) {
        auto* sound2D = FindNamedObject<CPS2SoundManager>("2DSoundMgr");
        auto* sound3D = FindNamedObject<CAdapted3DSoundManager>("3DSoundMgr");
        uint32_t runs = 0, interval = 0;
        float average = 0;
        bool suspended = false;
        game.GetTaskManager().GetTaskInfo("Sound", runs, average, interval, suspended);
        CCraft craft;
        std::printf("probe: platform %d adapter %d task %d interval %u explosions %d weapons %d craft %d\n",
                    sound2D != nullptr, sound3D != nullptr, game.GetTaskManager().GetTask("Sound") == sound3D,
                    unsigned(interval), game.GetExplosionManager()->GetSoundManager() == sound2D,
                    CWeapon::GetSoundManager() == sound3D, craft.GetSoundManager() == sound3D);
        // The sound-processor commands reach the platform manager.
        const uint16_t left23 = uint16_t(iop::SdVoiceCode(0, 23, iop::SD_VP_VOLL));
        const uint16_t right22 = uint16_t(iop::SdVoiceCode(0, 22, iop::SD_VP_VOLR));
        iop::sceSdSetParam(left23, 0);
        iop::sceSdSetParam(right22, 0);
        std::string errorText;
        int32_t errorArgument = 0;
        for (const char* line : {"SoundTest 9", "ProfileSPU 0", "ProfileSPU 1, 2", "CleanSPU"})
            std::printf("probe: %s gives %d\n", line,
                        int(game.GetScriptEngine()->ExecuteLine(line, errorText, errorArgument, nullptr)));
        std::printf("probe: voice 23 left %04X voice 22 right %04X\n", unsigned(iop::sceSdGetParam(left23)),
                    unsigned(iop::sceSdGetParam(right22)));
    });
    EXPECT_EQ(run.exitCode, 0) << run.log;
    ExpectInOrder(run.log, {"probe: platform 1 adapter 1 task 1 interval 1 explosions 1 weapons 1 craft 1",
                            "INFO: SoundTest: 9", "probe: SoundTest 9 gives 0", "INFO: ProfileSPU Level:0",
                            "probe: ProfileSPU 0 gives 0", "probe: ProfileSPU 1, 2 gives 702", "INFO: Clean SPU",
                            "probe: CleanSPU gives 0", "probe: voice 23 left 3FFF voice 22 right 3FFF"});
    EXPECT_EQ(ErrorLines(run.log), "") << run.log;
}

TEST(GameBoot, ARunStoppedAtAStageEndsThereAndShutsDown)
{
    const STestDiscRun run = BootTestDisc(40);
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_NE(run.log.find("INFO: Creating external camera..."), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("Starting the 3D-Engine task"), std::string::npos) << run.log;
}

TEST(GameBoot, TheSampleDiscsFontIsTheDefaultAndTheFontManagerIsNamed)
{
    const STestDiscRun run = BootTestDisc(60, kBootTestTimeoutSeconds, [](CVoskarGame& game) {
        CFontManager* fonts = game.GetFontManager();
        std::printf("probe: FontMgr %s, default \"%s\"\n",
                    GetClassManager()->FindObject("FontMgr") == fonts ? "named" : "not named",
                    fonts->GetDefaultFontKey().c_str());
        float height = 0, width = 0;
        const int32_t measured = fonts->MeasureText("Sample disc", fonts->GetDefaultFontKey(), height, width);
        std::printf("probe: measured %d, %g x %g\n", int(measured), double(width), double(height));
        uint32_t handle = 0;
        const int32_t created = fonts->CreateTextItem("Ok", fonts->GetDefaultFontKey(), CVector3(), 0xFFFFFFFFu, handle, 2);
        std::printf("probe: created %d\n", int(created));
    });
    EXPECT_EQ(run.exitCode, 0) << run.log;
    // 11 characters, each as wide as the line is high; the texture was found.
    ExpectInOrder(run.log, {"INFO: Loading standard fonts...", "probe: FontMgr named, default \"arial-11.font\"",
                            "probe: measured 0, 121 x 11", "probe: created 0"});
    EXPECT_EQ(LinesStartingWith(run.log, "WARN:"), "") << run.log;
    EXPECT_EQ(ErrorLines(run.log), "") << run.log;
}

TEST(GameBoot, TheSampleParticleEffectsAreHeldByTheControllerAndRun)
{
    // Probed at the end of the start-up's autoexec stage; the game clock
    // stands still there, so the probe runs the controller itself.
    const STestDiscRun run = BootTestDisc(380, kBootTestTimeoutSeconds, [](CVoskarGame& game) {
        CParticleCtrl* particles = game.GetParticleCtrl();
        for (CParticleSystem* system : particles->GetSystems()) std::printf("probe: particles %s\n", system->GetName().c_str());
        auto* smoke = dynamic_cast<CScriptedParticle*>(CAbsGameObjectDB::GetGOD()->FindObjectByName("_smoke"));
        auto* boxes = dynamic_cast<CFastParticles*>(CAbsGameObjectDB::GetGOD()->FindObjectByName("_boxes"));
        std::printf("probe: smoke model %s\n", smoke && smoke->GetModel() ? "bound" : "missing");
        // Both in front of player 1's camera.
        const CCameraView& view = game.Get3DEngine()->GetViewport(0)->view;
        for (CActor* effect : {static_cast<CActor*>(smoke), static_cast<CActor*>(boxes)}) {
            CVector3 at, seen, pixel;
            if (effect) effect->GetPosition(at);
            CCameraView::WorldToView(seen, view, at);
            const bool shown = effect && CCameraView::IsPointVisible(view, at) &&
                               CCameraView::ProjectToScreen(pixel, view, seen) && CCameraView::IsOnScreen(view, pixel);
            std::printf("probe: %s in view %s\n", effect ? effect->GetName().c_str() : "none", shown ? "yes" : "no");
        }
        for (int frame = 0; frame < 12; ++frame) particles->Update(100.0f, 100.0f);
        std::printf("probe: boxes pool %u live %u\n", boxes ? boxes->GetPoolSize() : 0u, boxes ? boxes->GetLiveCount() : 0u);
        std::printf("probe: smoke made %u\n", smoke && smoke->GetModel() ? smoke->GetModel()->GetNextSlot() : 0u);
    });
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(ErrorLines(run.log), "") << run.log;
    EXPECT_EQ(run.log.find("WARN:"), std::string::npos) << run.log;
    ExpectInOrder(run.log, {"probe: particles _smoke", "probe: particles _boxes", "probe: smoke model bound",
                            "probe: _smoke in view yes", "probe: _boxes in view yes", "probe: boxes pool 6 live 2"});
    unsigned made = 0;
    const size_t at = run.log.find("probe: smoke made");
    ASSERT_NE(at, std::string::npos) << run.log;
    ASSERT_EQ(std::sscanf(run.log.c_str() + at, "probe: smoke made %u", &made), 1);
    EXPECT_GT(made, 0u);
}

TEST(GameBoot, TheSampleTrailStarsAndSparksRunAndTheStarsAreDrawnAroundTheCamera)
{
    // Probed at the end of the start-up's autoexec stage; the probe runs
    // the controllers and draws three frames itself: without, with and
    // again without the stars.
    const STestDiscRun run = BootTestDisc(380, kBootTestTimeoutSeconds, [](CVoskarGame& game) {
        CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
        CParticleCtrl* particles = game.GetParticleCtrl();
        for (CParticleSystem* system : particles->GetSystems())
            std::printf("probe: particles %s\n", system->GetFullName().c_str());
        auto* trail = dynamic_cast<CVaporTrail*>(db->FindObjectByName("_aifighter\\_trail"));
        auto* stars = dynamic_cast<CFastStarfield*>(db->FindObjectByName("_stars"));
        auto* sparks = dynamic_cast<CSpriteParticles*>(db->FindObjectByName("_sparks"));
        auto* master = dynamic_cast<CThrustMaster*>(db->FindObjectByName("_thrustmaster"));
        std::printf("probe: trail %d stars %d sparks %d master %d\n", trail != nullptr, stars != nullptr,
                    sparks != nullptr, master != nullptr);
        if (!trail || !stars || !sparks || !master) return;
        for (const auto& [craft, record] : master->GetTrailTable())
            std::printf("probe: thrust %s drives %s\n", craft->GetName().c_str(),
                        record.pTrail == trail ? "the trail" : "another");
        for (int frame = 0; frame < 12; ++frame) particles->Update(100.0f, 100.0f);
        master->Update(100.0f, 100.0f);
        std::printf("probe: sparks live %u\n", sparks->GetLiveCount());

        // The stars: on the sphere around player 1's camera.
        CVector3 camera;
        game.GetCameraMan()->GetPlayerCamera(0)->GetPosition(camera);
        uint32_t onSphere = 0;
        for (uint32_t i = 0; i < stars->GetStarCount(); ++i)
            if (std::fabs((stars->GetStarWorldPosition(i) - camera).Length() - 30.0f) < 0.01f) ++onSphere;
        std::printf("probe: stars %u on the sphere %u\n", stars->GetStarCount(), onSphere);

        // Drawn: shown, the stars add their triangles to the frame and
        // change its pixels; hidden, they leave it as it was.
        const auto draw = [&](bool hidden) {
            stars->SetHidden(hidden);
            game.Get3DEngine()->Execute(16.0f, 0.0f);
            GLsizei width = 0, height = 0;
            const uint32_t* pixels = zglGetFrontBuffer(&width, &height);
            return std::make_pair(std::vector<uint32_t>(pixels, pixels + size_t(width) * size_t(height)),
                                  game.GetRenderer()->GetStatistics().triangles);
        };
        const auto [without, trianglesWithout] = draw(true);
        const auto [with, trianglesWith] = draw(false);
        const auto [again, trianglesAgain] = draw(true);
        size_t changed = 0;
        for (size_t k = 0; k < with.size(); ++k) changed += with[k] != without[k];
        std::printf("probe: stars add %d triangles, %s pixels, hidden again %s\n",
                    int(trianglesWith) - int(trianglesWithout), changed > 0 ? "change" : "keep",
                    again == without && trianglesAgain == trianglesWithout ? "as before" : "changed");
    });
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(ErrorLines(run.log), "") << run.log;
    EXPECT_EQ(run.log.find("WARN:"), std::string::npos) << run.log;
    for (const char* line : {"probe: particles _aifighter\\_trail", "probe: particles _stars", "probe: particles _sparks",
                             "probe: trail 1 stars 1 sparks 1 master 1", "probe: thrust _aifighter drives the trail",
                             "probe: stars 40 on the sphere 40"})
        EXPECT_NE(run.log.find(line), std::string::npos) << line << "\n" << run.log;
    unsigned live = 0;
    const size_t sparks = run.log.find("probe: sparks live");
    ASSERT_NE(sparks, std::string::npos) << run.log;
    ASSERT_EQ(std::sscanf(run.log.c_str() + sparks, "probe: sparks live %u", &live), 1);
    EXPECT_GT(live, 0u);
    // 40 copies of the debris box, 12 triangles each. Whether they change
    // pixels at this pulse depends on how far the game flow's splash and
    // curtain have come over the start-up, so only the count and the frame
    // hidden again are checked.
    EXPECT_NE(run.log.find("probe: stars add 480 triangles, "), std::string::npos) << run.log;
    EXPECT_NE(run.log.find(" pixels, hidden again as before"), std::string::npos) << run.log;
}

TEST(GameBoot, TheStagedSampleSceneGivesTheCollisionTaskItsTerrain)
{
    // Probed at the end of the start-up's autoexec stage: a height query at
    // the middle of the sample terrain, then a beacon snapped onto it
    // by the console command, 2 units up: the scene's terrain is registered.
    const STestDiscRun run = BootTestDisc(380, kBootTestTimeoutSeconds, [](CVoskarGame& game) {
        auto* task = FindNamedObject<CCollisionTask>("CollisionTask");
        CVector3 position(0, 0, 1000), normal;
        const int answer = task ? task->GetTerrainHeight(position, normal) : -1;
        std::printf("probe: terrain %d at %.4f\n", answer, position.z);
        // A beacon of the sample class library, which shows a model.
        std::string errorText;
        int32_t errorArgument = 0;
        for (const char* line : {"GOB+ CBeacon, beacon", "SnapObjectToTerrain beacon, 2"})
            game.GetScriptEngine()->ExecuteLine(line, errorText, errorArgument, nullptr);
        auto* beacon = dynamic_cast<CActor*>(CAbsGameObjectDB::GetGOD()->FindObjectByName("beacon"));
        CVector3 placed(0, 0, -1);
        if (beacon) beacon->GetPosition(placed);
        std::printf("probe: beacon at %.4f %.4f %.4f\n", placed.x, placed.y, placed.z);
    });
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(ErrorLines(run.log), "") << run.log;

    // The grid vertex at the origin, as the sample geometry writes it.
    const double ground = std::round(12 * std::sin(8 * 0.7) * std::cos(8 * 0.5) * 1000) / 1000;
    int answer = 0;
    float z = 0, x = 1, y = 1, beaconZ = 0;
    const size_t terrain = run.log.find("probe: terrain");
    ASSERT_NE(terrain, std::string::npos) << run.log;
    ASSERT_EQ(std::sscanf(run.log.c_str() + terrain, "probe: terrain %d at %f", &answer, &z), 2);
    EXPECT_EQ(answer, 2) << run.log;  // the hills are mesh geometry, not a planar surface
    EXPECT_NEAR(z, ground, 1e-3);
    const size_t beacon = run.log.find("probe: beacon");
    ASSERT_NE(beacon, std::string::npos) << run.log;
    ASSERT_EQ(std::sscanf(run.log.c_str() + beacon, "probe: beacon at %f %f %f", &x, &y, &beaconZ), 3);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    EXPECT_NEAR(beaconZ, ground + 2, 1e-3);
    EXPECT_EQ(run.log.find("No terrain at"), std::string::npos) << run.log;
}

TEST(GameBoot, TheOverseersCurtainCoversTheStartPageOnTheFullScreenPanel)
{
    // On the start page the curtain is made to cover the screen; the frame
    // drawn next is dumped.
    // The curtain moves by the frames' real time: a fixed step of a
    // console frame makes the 120 frames two seconds however fast they run.
    setenv(host::kFrameStepSetting, "17", 1);
    const STestDiscRun run = BootTestDisc(kLastStartUpPulse + 120, kBootTestTimeoutSeconds, [](CVoskarGame& game) {
        COverseer* overseer = game.GetOverseer();
        std::printf("probe: overseer state %u\n", overseer ? overseer->GetOverseerState() : 0u);
        if (!overseer || !game.GetRenderer()) return;
        overseer->CoverScreen();
        game.GetRenderer()->WriteScreenShot();
        if (CTask* engine = dynamic_cast<CTask*>(game.Get3DEngine())) engine->Execute(0.0f, 0.0f);
    });
    unsetenv(host::kFrameStepSetting);
    EXPECT_EQ(run.exitCode, 0) << run.log;
    ExpectInOrder(run.log, {"INFO: Loading start page", "probe: overseer state 5", "INFO: Wrote out screen shot"});
    CTexture picture;
    ASSERT_NO_FATAL_FAILURE(ReadRunScreenShot(run, picture));
    // Black above the sample band: the sample scene and the start page's
    // lines lie behind the curtain. (The sample page's band, at the bottom
    // from line 408, has its widgets in front of everything.)
    uint32_t lit = 0;
    for (uint32_t y = 0; y < 408; ++y)
        for (uint32_t x = 0; x < picture.width; ++x) {
            const SRgb p = Pixel(picture, x, y);
            lit += p.r + p.g + p.b > 0;
        }
    EXPECT_EQ(lit, 0u);
}

TEST(GameBoot, TheSampleFighterHasAPowerHostThatTheZenthHostsTaskUpdates)
{
    const STestDiscRun run = BootTestDisc(380, kBootTestTimeoutSeconds, [](CVoskarGame& game) {
        CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
        auto* fighter = dynamic_cast<CCraft*>(db ? db->FindObjectByName("_fighter") : nullptr);
        CZenthHost* host = fighter ? fighter->GetZenthHost() : nullptr;
        auto* manager = FindNamedObject<CZenthHostMgr>("ZenthHostMgr");
        CTask* task = game.GetTaskManager().GetTask("ZenthHosts");
        std::printf("probe: host %d registered %d task %d", host != nullptr, manager && manager->HasHost(host),
                    task != nullptr && task == manager);
        if (host && !host->GetBundles().empty()) {
            CZenthPowerDataRes* data = host->GetBundles()[0]->GetPowerData();
            std::printf(" data %s entries %d", data ? data->GetNameText().c_str() : "none",
                        data ? int(data->GetEntries().size()) : -1);
            host->SetMeditationTime(1.0f);
            if (task) task->Execute(250.0f, 250.0f);
            std::printf(" meditation %.2f", host->GetMeditationTime());
        }
        std::printf("\n");
    });
    EXPECT_EQ(run.exitCode, 0) << run.log;
    ExpectInOrder(run.log, {"INFO: Scheduling Zenth Host Manager task...",
                            "probe: host 1 registered 1 task 1 data sample.zpdata entries 2 meditation 0.75"});
    EXPECT_EQ(ErrorLines(run.log), "") << run.log;
    EXPECT_EQ(run.log.find("WARN:"), std::string::npos) << run.log;
}

TEST(GameBoot, TheSampleAIFighterFliesTheSampleWaypointLoopUnderTheBrainOfTheSampleAIFile)
{
    // Probed at the end of the start-up's autoexec stage; the game clock
    // stands still there, so the probe runs the AI task and the controllers
    // itself, frames of 100 ms, until the fighter has been round its three
    // waypoints and back at the first (at most two minutes of game time).
    const STestDiscRun run = BootTestDisc(380, kBootTestTimeoutSeconds, [](CVoskarGame& game) {
        CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
        auto* craft = dynamic_cast<CCraft*>(db->FindObjectByName("_aifighter"));
        auto* brain = dynamic_cast<CBrain*>(db->FindObjectByName("_aifighterai"));
        auto* route = dynamic_cast<CFollowRoute*>(db->FindObjectByName("_aifighterai\\followroute"));
        auto* task = FindNamedObject<CAITask>("AITask");
        std::printf("probe: craft %d brain %d registered %d active %d flies %s\n", craft != nullptr, brain != nullptr,
                    task && craft && task->FindBrainForActor(craft) == brain, brain && brain->IsActive(),
                    brain ? brain->GetFlightModelName().c_str() : "none");
        if (!craft || !brain || !route) return;
        std::string thinker;
        brain->GetCurrentThinkerName(thinker);
        std::printf("probe: thinker %s route %zu loop %d rules %zu\n", thinker.c_str(), route->GetRoute().size(),
                    route->GetLoop(), brain->GetMetaBehaviors().size());
        CVector3 start, end;
        craft->GetPosition(start);
        std::string reached;
        const CProceduralSphere* last = nullptr;
        int frame = 0;
        for (int passed = 0; frame < 1200 && passed < 4; ++frame) {
            for (const char* name : {"AI", "PeriodicControllers", "FrameControllers"})
                if (CTask* each = game.GetTaskManager().GetTask(name)) each->Execute(100.0f, 100.0f);
            if (route->GetLastReached() != last && route->GetLastReached()) {
                last = route->GetLastReached();
                reached += " " + last->GetName();
                ++passed;
            }
        }
        craft->GetPosition(end);
        std::printf("probe: throttle %.2f moved %.2f reached%s\n", brain->GetJoystickEvent().mAxis3,
                    (end - start).Length(), reached.c_str());
        std::printf("probe: frames %d\n", frame);
    });
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(ErrorLines(run.log), "") << run.log;
    EXPECT_EQ(LinesStartingWith(run.log, "WARN:"), "") << run.log;
    ExpectInOrder(run.log, {"probe: craft 1 brain 1 registered 1 active 1 flies _aifighterfm",
                            "probe: thinker _aifighterai\\followroute route 3 loop 1 rules 2",
                            "probe: throttle", " reached _wp1 _wp2 _wp3 _wp1\n"});
    float throttle = 0, moved = 0;
    const size_t at = run.log.find("probe: throttle");
    ASSERT_NE(at, std::string::npos) << run.log;
    ASSERT_EQ(std::sscanf(run.log.c_str() + at, "probe: throttle %f moved %f", &throttle, &moved), 2) << run.log;
    EXPECT_GT(throttle, 0.0f);
    EXPECT_GT(moved, 1.0f);
}

TEST(GameBoot, ThePlayersFlightModelsKeepTheirThrottleWhenAPadStickMoves)
{
    // A pad stick has no throttle axis (its third axis reads 0): a player's
    // flight model that followed it would stop the craft dead at the first
    // stick event. Probed at the end of the start-up's autoexec stage.
    const STestDiscRun run = BootTestDisc(380, kBootTestTimeoutSeconds, [](CVoskarGame&) {
        for (const char* name : {"_fm", "_fm2"}) {
            auto* model = dynamic_cast<CPlayerFlightModel*>(CAbsGameObjectDB::GetGOD()->FindObjectByName(name));
            if (!model) continue;
            // The craft flies at full throttle until a stick moves.
            model->SetThrottleTarget(1.0f);
            model->Cleanup();
            CPS2JoystickEvent stick;
            stick.mX = 0.25f;
            model->OnJoystickEvent(stick, nullptr);
            std::printf("probe: %s button %d throttle %.2f\n", name, model->IsButtonThrottle(), model->GetSpeed());
        }
    });
    EXPECT_EQ(run.exitCode, 0) << run.log;
    ExpectInOrder(run.log, {"probe: _fm button 1 throttle 1.00\n", "probe: _fm2 button 1 throttle 1.00\n"});
}

TEST(GameBoot, TheSampleFighterFiresItsLaserFromItsModelsEmitterAndItsBoltsHurtAndKillACraft)
{
    // Probed at the end of the start-up's autoexec stage, in front of player
    // 1's camera: two sample fighters fire their lasers at a hostile third
    // one, from ahead and from behind; the probe steps the projectile
    // controller and the collision pass as the game's frames do.
    const STestDiscRun run = BootTestDisc(380, kBootTestTimeoutSeconds, [](CVoskarGame& game) {
        CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
        std::string errorText;
        int32_t errorArgument = 0;
        auto line = [&](const std::string& text) {
            const int answer = int(game.GetScriptEngine()->ExecuteLine(text, errorText, errorArgument, nullptr));
            if (answer != 0) std::printf("probe: %s gives %d\n", text.c_str(), answer);
        };
        for (const char* text : {"GOB+ CSampleFighter, _ahead", "MoveActor _ahead, -6, 4, 22",
                                 "GOB+ CSampleFighter, _behind", "MoveActor _behind, -6, 56, 22", "Yaw _behind, 180",
                                 "GOB+ CSampleFighter, _target", "MoveActor _target, -6, 30, 22",
                                 "Call _target, UpdateProp, affiliation, hostile",
                                 // Its explosion class's fireball, in place of the big bang.
                                 "Call _target, UpdateProp, bigbang, 0"})
            line(text);
        auto* ahead = dynamic_cast<CCraft*>(db->FindObjectByName("_ahead"));
        auto* target = dynamic_cast<CCraft*>(db->FindObjectByName("_target"));
        if (!ahead || !target || !db->FindObjectByName("_behind")) return;
        // The weapon its class details build on its model's emitter.
        for (CWeaponsGroup* group : ahead->GetWeaponGroups())
            for (CWeapon* weapon : group->GetWeapons()) {
                auto* emitter = dynamic_cast<CSGGameObject*>(weapon->GetEmitter());
                CFactory* projectile = GetClassManager()->FindFactory(weapon->GetProjectileClassID());
                const CVector3 at = emitter && emitter->GetNode()
                                        ? CVector3::FromArray(GetNodeWorldPosition(emitter->GetNode()))
                                        : CVector3();
                std::printf("probe: group %s fires %s from %s at %.2f %.2f %.2f\n", group->GetName().c_str(),
                            projectile ? projectile->GetClassName() : "nothing",
                            emitter ? emitter->GetName().c_str() : "nowhere", at.x, at.y, at.z);
            }
        struct SDamage : CDamageEventSink {
            bool HandleEvent(CDamageEvent& event, CDamageEventSink::SourceType*) override
            {
                std::printf("probe: damage %.1f from %s by a %s, hull %.1f\n", event.fDamage,
                            event.pSource ? event.pSource->GetName().c_str() : "nobody",
                            event.pProjectile ? "bolt" : "contact", event.fHullHitPoints);
                return true;
            }
        } damage;
        target->GetDamageEventSource().AddSink(&damage);
        auto fly = [&](const char* shooter) {
            line(std::string("FireWeapon ") + shooter);
            std::printf("probe: %s fired, %u in flight\n", shooter, game.GetProjectileCtrl()->GetProjectileCount());
            for (int frame = 0; frame < 40 && game.GetProjectileCtrl()->GetProjectileCount() != 0; ++frame) {
                game.GetProjectileCtrl()->Update(50.0f, 50.0f);
                game.GetCollisionTask()->Execute(50.0f, 50.0f);
            }
        };
        fly("_ahead");
        line("Call _target, UpdateProp, hullhitpoints, 10");
        fly("_behind");
        if (db->FindObjectByName("_target")) target->GetDamageEventSource().RemoveSink(&damage);
        std::vector<CGameObject*> explosions;
        db->GetObjectListOfClass(CExplosion::kClassID, explosions, true);
        for (CGameObject* explosion : explosions)
            std::printf("probe: explosion %s of class %s\n", explosion->GetName().c_str(),
                        explosion->GetClass() ? explosion->GetClass()->GetClassName() : "none");
        // The items the shot and the destruction play are in the catalogs.
        for (const char* item : {"CMN_LASER_STANDARD", "SAMPLE_FIGHTER_DESTROYED"})
            std::printf("probe: item %s %s\n", item, game.GetCatalogManager()->FindItem(item) ? "held" : "missing");
        line("DoItem CMN_LASER_STANDARD");
        line("DoItem SAMPLE_FIGHTER_DESTROYED");
    });
    EXPECT_EQ(run.exitCode, 0) << run.log;
    // The emitter is the model's "muzzle", 3 ahead of the fighter's middle;
    // the player's fighter has a hull of 250, a bolt does 34.
    ExpectInOrder(run.log, {"probe: group lasers fires CLaser from muzzle at -6.00 7.00 22.00",
                            "probe: _ahead fired, 1 in flight", "probe: damage 34.0 from _ahead by a bolt, hull 216.0",
                            "probe: _behind fired, 1 in flight", "probe: damage 34.0 from _behind by a bolt, hull 0.0",
                            "probe: explosion _target-explosion", "probe: item CMN_LASER_STANDARD held",
                            "probe: item SAMPLE_FIGHTER_DESTROYED held"});
    EXPECT_EQ(run.log.find("probe: damage", run.log.find("hull 0.0")), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find(" gives "), std::string::npos) << run.log;
    EXPECT_EQ(MissingResourceLines(run.log), "") << run.log;
    EXPECT_EQ(ErrorLines(run.log), "") << run.log;
    EXPECT_EQ(run.log.find("WARN:"), std::string::npos) << run.log;
}

// --- Tests that only read what the start-up made: one boot for them all ---

namespace {

void ProbeCollisionTaskAndPlayerCamera(CVoskarGame& game)
{
    auto* task = dynamic_cast<CCollisionTask*>(GetClassManager()->FindObject("CollisionTask"));
    std::printf("probe: task %s, scheduled %s\n", task && task == game.GetCollisionTask() ? "found" : "missing",
                game.GetTaskManager().GetTask("Collision") == task ? "yes" : "no");
    CCamera* camera = game.GetCameraMan() ? game.GetCameraMan()->GetPlayerCamera(0) : nullptr;
    CViewport* viewport = game.Get3DEngine()->GetViewport(0);
    std::printf("probe: player 1 sees through %s, on viewport 0 %s\n", camera ? camera->GetName().c_str() : "none",
                camera && viewport->GetCamera() == camera->GetCameraNode() ? "yes" : "no");
    // The camera controllers the autoexec script made.
    for (const char* name : {"_chase", "_orbit", "_orbitspin", "_track", "_track2"})
        std::printf("probe: %s %s\n", name, CAbsGameObjectDB::GetGOD()->FindObjectByName(name) ? "exists" : "missing");
}

void ProbeSampleGraph()
{
    auto* resources = FindNamedObject<CResourceManager>("ResMgr");
    CResource* resource = nullptr;
    const int32_t result = resources ? resources->GetResource("sample.graph", resource, nullptr, nullptr) : -1;
    std::printf("probe: graph %d", int(result));
    if (auto* graph = dynamic_cast<CDataGraph2D*>(resource)) {
        std::printf(" scales %.2f %.2f", graph->GetXScale(), graph->GetYScale());
        for (const auto& point : graph->GetPoints()) std::printf(" (%.2f %.2f)", point.x, point.y);
    }
    std::printf("\n");
    if (resource) resources->ReleaseResource(resource);
}

void ProbeRenderers(CVoskarGame& game)
{
    CRenderer* renderer = game.GetRenderer();
    std::printf("probe: renderer %u, rendering %s\n", renderer ? unsigned(renderer->GetClassID()) : 0u,
                game.IsRenderingSuspended() ? "suspended" : "on");
    CValueList none;
    std::string errorText;
    int32_t errorArgument = 0;
    game.ShowRenderers(none, errorText, errorArgument);
    if (renderer) std::printf("probe: triangles %u\n", unsigned(renderer->GetStatistics().triangles));
}

}  // namespace

// The sample disc booted once, probed at the end of the start-up's autoexec
// stage by each of these tests' probes in turn; none of them changes what
// another reads, and each test checks its own lines of the one log.
class GameBootProbedOnce : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        shared = new STestDiscRun(BootTestDisc(380, kBootTestTimeoutSeconds, [](CVoskarGame& game) {
            ProbeCollisionTaskAndPlayerCamera(game);
            ProbeSampleGraph();
            ProbeRenderers(game);
        }));
    }
    static void TearDownTestSuite()
    {
        delete shared;
        shared = nullptr;
    }

    static inline STestDiscRun* shared = nullptr;
};

TEST_F(GameBootProbedOnce, TheCollisionTaskRunsAndPlayerOneSeesThroughTheExternalCamera)
{
    const STestDiscRun& run = *shared;
    EXPECT_EQ(run.exitCode, 0) << run.log;
    ExpectInOrder(run.log, {"INFO: Scheduling collision-detection task...", "probe: task found, scheduled yes",
                            "probe: player 1 sees through _external, on viewport 0 yes", "probe: _chase exists",
                            "probe: _orbit exists", "probe: _orbitspin exists", "probe: _track exists",
                            "probe: _track2 exists"});
}

TEST_F(GameBootProbedOnce, TheSampleGraphLoadsThroughTheResourceManager)
{
    const STestDiscRun& run = *shared;
    EXPECT_EQ(run.exitCode, 0) << run.log;
    ExpectInOrder(run.log,
                  {"probe: graph 0 scales 1.00 2.00 (0.00 0.00) (0.50 0.50) (1.00 2.00)"});
}

TEST_F(GameBootProbedOnce, TheRegistrysRendererDrawsTheComposedSampleSceneIntoTheScreenShot)
{
    const STestDiscRun& run = *shared;
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(ErrorLines(run.log), "") << run.log;
    EXPECT_EQ(MissingResourceLines(run.log), "") << run.log;
    ExpectInOrder(run.log, {"INFO: Creating render object...", "INFO: Starting the 3D-Engine task...",
                            "INFO: Running autoexec script...", "INFO: Frame dumped", "INFO: Wrote out screen shot",
                            "probe: renderer 12002, rendering on",
                            "INFO: Known renderers (current is \"opengl\") -",
                            "     opengl, \"GL on the software frame buffer\", , 0, 12002"});
    const size_t at = run.log.find("probe: triangles");
    ASSERT_NE(at, std::string::npos) << run.log;
    unsigned triangles = 0;
    ASSERT_EQ(std::sscanf(run.log.c_str() + at, "probe: triangles %u", &triangles), 1);
    EXPECT_GE(triangles, 12u);  // the model's box, and the terrain where it is in view

    // The frame the autoexec script dumped.
    CTexture picture;
    ASSERT_NO_FATAL_FAILURE(ReadRunScreenShot(run, picture));
    ExpectTheComposedSampleScene(picture);
}

// --- The sample movie on the booted game ---

namespace {

struct SVideoBootEvents : CEventSink<CVideoEvent> {
    bool HandleEvent(CVideoEvent& event, SourceType*) override
    {
        kinds += std::to_string(event.mucKind);
        return true;
    }
    std::string kinds;
};

int32_t gVideoBootTransfers = 0;
int32_t CountVideoBootTransfer(int32_t)
{
    ++gVideoBootTransfers;
    return 0;
}

// Counts from the ".wav" file's data the samples that are not silent.
size_t VideoBootNonSilentSamples(const std::string& wav)
{
    size_t count = 0;
    for (size_t at = 44; at + 2 <= wav.size(); at += 2)
        if (wav[at] != 0 || wav[at + 1] != 0) ++count;
    return count;
}

}  // namespace

TEST(VideoBoot, PlayVideoPlaysTheSampleMovieWithRenderingOffAndBack)
{
    TempDir out("zov-video-boot");
    const std::string wav = (out / "movie.wav").string();
    setenv("ZOV_SOUND_WAV", wav.c_str(), 1);
    const STestDiscRun run = BootTestDisc(kLastStartUpPulse + 2, kBootTestTimeoutSeconds, [](CVoskarGame& game) {
        auto* video = FindNamedObject<CPS2VideoManager>("VideoMgr");
        auto* tasks = FindNamedObject<CTaskManager>("TaskMgr");
        CAbs3DEngine* engine = FindNamedObject<CAbs3DEngine>("3DEngine");
        if (!video || !tasks || !engine) {
            std::printf("probe: no video manager, task manager or engine\n");
            return;
        }
        std::printf("probe: task Video %s\n", tasks->GetTask("Video") == video ? "present" : "missing");
        SVideoBootEvents events;
        video->AddSink(&events);
        auto line = [&](const std::string& text) {
            std::string errorText;
            int32_t errorArgument = 0;
            const int32_t result = game.GetScriptEngine()->ExecuteLine(text, errorText, errorArgument, nullptr);
            std::printf("probe: %s answers %d\n", text.c_str(), int(result));
        };
        auto engineState = [&](const char* when) {
            uint32_t runs = 0, interval = 0;
            float average = 0;
            bool suspended = false;
            tasks->GetTaskInfo("3D-Engine", runs, average, interval, suspended);
            std::printf("probe: %s rendering %d, 3D-Engine %s\n", when, int(engine->IsRenderingEnabled()),
                        suspended ? "suspended" : "running");
        };
        line("PlayVideo ZOVIntro");
        engineState("playing:");
        const int32_t handler = ee::AddDmacHandler(ee::kDmacGif, CountVideoBootTransfer, -1);
        video->Execute(0.0f, 0.0f);  // the task's turn: the whole movie
        ee::RemoveDmacHandler(ee::kDmacGif, handler);
        std::printf("probe: transfers %s\n", gVideoBootTransfers >= 50 ? "enough" : std::to_string(gVideoBootTransfers).c_str());
        video->Poll();
        engineState("after:");
        std::printf("probe: events %s\n", events.kinds.c_str());
        line("PlayVideo ZOVIntro, 1.5");
        line("LoadVideo ZOVIntro");
        line("SetVideoVolume 0.5");
        line("StopVideo");
        video->RemoveSink(&events);
    });
    unsetenv("ZOV_SOUND_WAV");
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_FALSE(run.timedOut);
    ExpectInOrder(run.log, {"INFO: Loading video system...",
                            "INFO: Video manager for \"PS2 Video Manager\" successfully loaded and initialized.",
                            "probe: task Video present",
                            "INFO: Video \"ZOVIntro\" playing. Volume: 1.000000",
                            "probe: PlayVideo ZOVIntro answers 0",
                            "probe: playing: rendering 0, 3D-Engine suspended",
                            "probe: transfers enough",
                            "probe: after: rendering 1, 3D-Engine running",
                            "probe: events 12",
                            "ERR: Error trying to play video \"ZOVIntro\" at Volume: 1.500000 Err = 00000000",
                            "probe: PlayVideo ZOVIntro, 1.5 answers 1",
                            "INFO: Video \"ZOVIntro\" successfully loaded.",
                            "INFO: Video volume set to 0.500000.",
                            "INFO: Video stopped.",
                            "probe: StopVideo answers 0",
                            "INFO: Video manager destroyed."});
    // The one error line is the refused volume's.
    EXPECT_EQ(ErrorLines(run.log),
              "ERR: Error trying to play video \"ZOVIntro\" at Volume: 1.500000 Err = 00000000\n");
    EXPECT_EQ(LinesStartingWith(run.log, "WARN:"), "") << run.log;
    // The movie's tone reached the sound output.
    std::FILE* file = std::fopen(wav.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::string bytes;
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, n);
    std::fclose(file);
    EXPECT_GT(VideoBootNonSilentSamples(bytes), 48000u * 2);  // more than a second of the two
}
