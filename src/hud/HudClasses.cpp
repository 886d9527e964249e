// The HUD folder's registration objects (see ClassRegistration.h), in the
// order of the page classes' table: the page, the HUD page, the credits page, the page generator, the page
// manager, the widget base (abstract: the database's class registry knows
// its name and base for type tests and lifecycle subscriptions, but nothing
// makes one) and the widget base's name set, the target tracker, the text
// list, the text field with its name set, then the model viewer, the state
// icon, the target viewer and the dynamic reticle. Widget classes add their
// rows at their places. The gauge unit's rows follow in its own order: the gauge
// base (abstract, like the widget base) with its name set, then the class
// records of the linear, radial and digital gauges under it, the wingman
// command pad and the bombing pip under the widget base (the pip's name set
// stays empty), the fade-digital gauge,
// the craft tracker under the target tracker, then the numeric, timer and
// target text fields with their name sets. The weapon select widget, the
// quad and the lightning quad, which neither table lists, follow them.
// The credits generator and the font generator close the list.
#include "core/Factory.h"
#include "core/ProgramClasses.h"
#include "god/AbsGameObjectDB.h"
#include "god/GameObjectClass.h"
#include "hud/AbsGauge.h"
#include "hud/BombingPip.h"
#include "hud/CraftTracker.h"
#include "hud/CreditsInfo.h"
#include "hud/CreditsPage.h"
#include "hud/DigitalGauge.h"
#include "hud/DynamicReticle.h"
#include "hud/FadeDigitalGauge.h"
#include "hud/FontResource.h"
#include "hud/HUDPage.h"
#include "hud/LinearGauge.h"
#include "hud/ModelViewer.h"
#include "hud/NumericField.h"
#include "hud/Page.h"
#include "hud/PageGenerator.h"
#include "hud/PageManager.h"
#include "hud/QuadWidget.h"
#include "hud/RadialGauge.h"
#include "hud/ScreenWidget.h"
#include "hud/StateIcon.h"
#include "hud/TargetTextField.h"
#include "hud/TargetTracker.h"
#include "hud/TargetViewer.h"
#include "hud/TextField.h"
#include "hud/TextList.h"
#include "hud/TimerField.h"
#include "hud/WeaponSelectWidget.h"
#include "hud/WingmanCommands.h"

CStaticNameSet CScreenWidget::msBuiltinNames;
CStaticNameSet CTargetTracker::msBuiltinNames;
CStaticNameSet CTextField::msBuiltinNames;
CStaticNameSet CModelViewer::msBuiltinNames;
CStaticNameSet CStateIcon::msBuiltinNames;
CStaticNameSet CDynamicReticle::msBuiltinNames;
CStaticNameSet CAbsGauge::msBuiltinNames;
CStaticNameSet CLinearGauge::msBuiltinNames;
CStaticNameSet CRadialGauge::msBuiltinNames;
CStaticNameSet CWingmanCommands::msBuiltinNames;
CStaticNameSet CBombingPip::msBuiltinNames;
CStaticNameSet CFadeDigitalGauge::msBuiltinNames;
CStaticNameSet CCraftTracker::msBuiltinNames;
CStaticNameSet CNumericField::msBuiltinNames;
CStaticNameSet CTimerField::msBuiltinNames;
CStaticNameSet CTargetTextField::msBuiltinNames;
CStaticNameSet CWeaponSelectWidget::msBuiltinNames;
CStaticNameSet CQuadWidget::msBuiltinNames;
CStaticNameSet CLightningWidget::msBuiltinNames;

void EnlistHudClasses()
{
    ZOV_GOB_CLASS(CPage, CSGGameObject);
    ZOV_GOB_CLASS(CHUDPage, CPage);
    ZOV_GOB_CLASS(CCreditsPage, CPage);

    static CStdObjectFactory<CPageGenerator, CPageGenerator::kClassID> pageGenerator("CPageGenerator",
                                                                                     "CResourceGenerator");
    static CFactoryCategoryTag pageGeneratorTag(pageGenerator, "Resource");

    ZOV_GOB_CLASS(CPageManager, CController);

    static CGameObjectClassLink screenWidgetLink(CSGGameObject::kClassID, CScreenWidget::kClassID, "CScreenWidget");
    ZOV_GOB_CLASS(CTargetTracker, CScreenWidget);
    ZOV_GOB_CLASS(CTextList, CScreenWidget);
    ZOV_GOB_CLASS(CTextField, CScreenWidget);
    ZOV_GOB_CLASS(CModelViewer, CScreenWidget);
    ZOV_GOB_CLASS(CStateIcon, CScreenWidget);
    ZOV_GOB_CLASS(CTargetViewer, CScreenWidget);
    ZOV_GOB_CLASS(CDynamicReticle, CScreenWidget);

    static CGameObjectClassLink absGaugeLink(CScreenWidget::kClassID, CAbsGauge::kClassID, "CAbsGauge");
    ZOV_GOB_CLASS(CLinearGauge, CAbsGauge);
    ZOV_GOB_CLASS(CRadialGauge, CAbsGauge);
    ZOV_GOB_CLASS(CDigitalGauge, CAbsGauge);
    ZOV_GOB_CLASS(CWingmanCommands, CScreenWidget);
    ZOV_GOB_CLASS(CBombingPip, CScreenWidget);
    ZOV_GOB_CLASS(CFadeDigitalGauge, CAbsGauge);
    ZOV_GOB_CLASS(CCraftTracker, CTargetTracker);
    ZOV_GOB_CLASS(CNumericField, CTextField);
    ZOV_GOB_CLASS(CTimerField, CTextField);
    ZOV_GOB_CLASS(CTargetTextField, CTextField);

    ZOV_GOB_CLASS(CWeaponSelectWidget, CScreenWidget);
    ZOV_GOB_CLASS(CQuadWidget, CScreenWidget);
    ZOV_GOB_CLASS(CLightningWidget, CQuadWidget);

    static CStdObjectFactory<CCreditsInfoGenerator, CCreditsInfoGenerator::kClassID> creditsGenerator(
        "CCreditsInfoGenerator", "CResourceGenerator");
    static CFactoryCategoryTag creditsGeneratorTag(creditsGenerator, "Resource");

    static CStdObjectFactory<CFontGenerator, CFontGenerator::kClassID> fontGenerator("CFontGenerator",
                                                                                     "CResourceGenerator");
    static CFactoryCategoryTag fontGeneratorTag(fontGenerator, "Resource");
}
