// Credits files come from packs on the disc: any bytes must read through the
// credits generator without a crash, a leak, undefined behaviour or a hang.
// When they read, their pages run on a credits page with its eighteen line
// fields: started, moved forwards and backwards, restarted and stopped, with
// frames of several lengths on a manual clock. The same bytes are printed on
// a debug-screen grid and drawn. The set-up: the program's classes, a
// database, the engine as "3DEngine", a resource manager as "ResMgr" with the
// credits generator and the font tool's font, and a font manager as
// "FontMgr" told of a renderer. After each input nothing may be left: no
// object beyond the set-up's, no resource beyond its own, and
// the credits' line fields never hold a colour whose alpha a fade of no
// finite length computed (a field's alpha is one a fade can give).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/TickCounter.h"
#include "engine3d/3DEngine.h"
#include "god/AbsGameObjectDB.h"
#include "god/GameObjectDB.h"
#include "hud/CreditsInfo.h"
#include "hud/CreditsPage.h"
#include "hud/FontManager.h"
#include "hud/PageGenerator.h"
#include "hud/TextField.h"
#include "platform/graphics/DebugScreen.h"
#include "platform/graphics/FrameBuffer.h"
#include "platform/kernel/Timer.h"
#include "storage/MemoryStore.h"
#include "storage/ResourceManager.h"
#include "support/SampleFont.h"

namespace creditsfilefuzz {

namespace {

uint64_t gNow = 1000000;

// Moves the manual clock on in steps short enough for the tick counter's
// overflow interrupt to be taken at every turn.
void Advance(float ms)
{
    uint64_t ticks = static_cast<uint64_t>(MsToTicks(ms));
    while (ticks > 0) {
        const uint64_t step = ticks < 29300 ? ticks : 29300;
        gNow += step;
        GetTimerTicks();
        ticks -= step;
    }
}

std::string PageText()
{
    std::string text = "page credits, CCreditsPage\nproperty CreditsResource = fuzz.credits\n"
                       "property TitleFont = Arial, 40\nproperty Font = Arial, 40\n"
                       "property TitleColor = 4278190335\nproperty Color = 4278255360\n";
    for (int i = 1; i <= 18; ++i) text += "widget line" + std::to_string(i) + ", CTextField\n";
    return text;
}

struct SCreditsWorld {
    C3DEngine* engine = nullptr;
    CResourceManager* resources = nullptr;
    CFontManager* fonts = nullptr;
    CZOVObject* renderer = nullptr;
    size_t builtIn = 0;
    uint32_t liveResources = 0;

    SCreditsWorld()
    {
        SetLogEcho(0);
        ResetKernelTimer();
        ResetTickCounter();
        SetKernelClockSource([] { return gNow; });
        SSampleTextWorld made;
        if (!MakeSampleTextWorld(made)) __builtin_trap();
        engine = made.engine;
        resources = made.resources;
        fonts = made.font.fonts;
        renderer = made.font.renderer;
        resources->LoadGenerator(CCreditsInfoGenerator::kClassID, nullptr);
        std::vector<CGameObject*> objects;
        CAbsGameObjectDB::GetGOD()->GetAllObjects(objects);
        builtIn = objects.size();
        liveResources = resources->GetLiveCount();
        GetFrameBuffer().SetSize(640, 448);
    }
};

// The alpha of every line field: 255 or 0 outside a fade, and within a
// fade what a finite fade gives (any byte); a field left without its
// colour's alpha byte in range cannot happen, but a fade of a length that
// is no number would stop the page from ever leaving it.
void CheckPage(CCreditsPage& page)
{
    const uint8_t state = page.GetFadeState();
    if (!page.IsRunning()) return;
    if (state != CCreditsPage::kFadingIn && state != CCreditsPage::kSteady && state != CCreditsPage::kFadingOut)
        __builtin_trap();
    if (state == CCreditsPage::kSteady) {
        for (uint32_t line = 0; line < CCreditsPage::kNumLines; ++line)
            if (CTextField* field = page.GetLineField(line); field && field->GetColor() >> 24 != 255u) __builtin_trap();
    }
}

void RunCredits(CCreditsPage& page)
{
    page.Start();
    CheckPage(page);
    // Long enough for every default-timed page of a short file to pass.
    const float frames[] = {16.0f, 500.0f, 1000.0f, 4000.0f, 2000.0f, 0.0f, 33.0f};
    for (int round = 0; round < 6 && page.IsRunning(); ++round) {
        for (float ms : frames) {
            Advance(ms);
            page.UpdateWidgets(ms, ms);
            CheckPage(page);
        }
    }
    page.Start();
    page.MoveToNextPage();
    page.UpdateWidgets(16.0f, 16.0f);
    page.MoveToPrevPage();
    page.MoveToPrevPage();
    CheckPage(page);
    page.Start();  // again while running: a restart
    Advance(1500.0f);
    page.UpdateWidgets(1500.0f, 1500.0f);
    CheckPage(page);
    page.MoveToEnd();
    page.Stop();
    if (page.IsRunning()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SCreditsWorld* world = new SCreditsWorld();
    if (size > (1u << 16)) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    // The bytes on a debug-screen grid, drawn into the back buffer.
    CDebugScreen& screen = GetDebugScreen();
    screen.Init();
    const uint32_t grid = screen.Open(27904, 29568, 75, 50);
    if (grid == 0) __builtin_trap();
    screen.Print(grid, bytes);
    screen.Draw(grid, GetFrameBuffer());
    screen.Init();

    CMemoryStore item;
    item.Open();
    item.Write(data, static_cast<uint32_t>(size));
    item.SeekToStart();
    CCreditsInfoGenerator credits;
    CResource* info = nullptr;
    if (credits.LoadResource(world->resources, info, "fuzz.credits", item, nullptr, nullptr, 0) == 0) {
        if (!info) __builtin_trap();  // a read that succeeds always holds the credits
        world->resources->AddResource(info);
        CMemoryStore pageItem;
        pageItem.Open();
        const std::string pageText = PageText();
        pageItem.Write(pageText.data(), static_cast<uint32_t>(pageText.size()));
        pageItem.SeekToStart();
        CPageGenerator pages;
        CPageCreateArgs args(nullptr, 2);
        CResource* pageResource = nullptr;
        if (pages.LoadResource(world->resources, pageResource, "fuzz\\credits.page", pageItem, &args, nullptr, 0) != 0)
            __builtin_trap();
        auto* page = dynamic_cast<CCreditsPage*>(static_cast<CPageRes*>(pageResource)->GetPage());
        if (!page || page->GetCredits() != info) __builtin_trap();
        page->ShowOnPanel(2);
        RunCredits(*page);
        page->HideFromPanel(2);
        pages.DestroyResource(world->resources, pageResource);
        world->resources->ReleaseResource(info);
    }

    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    database->DestroyVolatileObjects(true);
    std::vector<CGameObject*> objects;
    database->GetAllObjects(objects);
    if (objects.size() != world->builtIn) __builtin_trap();
    if (world->resources->GetLiveCount() != world->liveResources) __builtin_trap();
    if (world->resources->IsResourceLoaded("fuzz.credits")) __builtin_trap();
    return 0;
}

}  // namespace creditsfilefuzz
