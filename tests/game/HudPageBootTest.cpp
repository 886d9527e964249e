// The sample disc's fighter flies with the sample HUD: its page is a HUD
// page with every sample role bound and both trackers made, and the run
// that loads it warns of nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/ClassManager.h"
#include "craft/Craft.h"
#include "game/VoskarGame.h"
#include "god/AbsGameObjectDB.h"
#include "hud/HUDPage.h"
#include "hud/PageManager.h"
#include "support/TestDisc.h"

namespace {

TEST(HudPageBoot, TheSampleFightersPageIsAHudPageWithEverySampleRoleBound)
{
    const STestDiscRun run = BootTestDisc(380, kBootTestTimeoutSeconds, [](CVoskarGame&) {
        CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
        auto* fighter = dynamic_cast<CCraft*>(db ? db->FindObjectByName("_fighter") : nullptr);
        auto* pages = FindNamedObject<CPageManager>("PageMgr");
        CPage* page = fighter && pages ? pages->FindPage(static_cast<int32_t>(fighter->GetHudPageID())) : nullptr;
        auto* hud = dynamic_cast<CHUDPage*>(page);
        if (!hud) {
            std::printf("probe: no HUD page\n");
            return;
        }
        const CHUDPage::Roles& r = hud->GetRoles();
        const void* roles[] = {r.mpLifeGauge,         r.mpShieldGauge,       r.mpTargetLifeGauge,
                               r.mpTargetShieldGauge, r.mpMainDistanceGauge, r.mpMissionTimeField,
                               r.mpMessageList,       r.mpMissileWarnIcon,   r.mpDynamicReticle,
                               r.mpTargetTracker,     r.mpTargetModelViewer, r.mpDialogTracker,
                               r.mpDialogTracker2,    r.mpDirectiveTracker,  r.mpWingmanCommands,
                               r.mpTalkingHeadIcon};
        int bound = 0;
        for (const void* role : roles) bound += role != nullptr;
        std::printf("probe: craft %d roles %d radar %d objectives %d\n", hud->GetCraft() == fighter, bound,
                    hud->GetRadarTracker() != nullptr, hud->GetObjectiveTracker() != nullptr);
    });
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_NE(run.log.find("probe: craft 1 roles 16 radar 1 objectives 1"), std::string::npos) << run.log;
    EXPECT_EQ(ErrorLines(run.log), "") << run.log;
    EXPECT_EQ(run.log.find("WARN:"), std::string::npos) << run.log;
}

}  // namespace
