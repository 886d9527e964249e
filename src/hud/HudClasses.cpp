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
    static CStdGameObjectClass<CPage, CPage::kClassID, CSGGameObject> pageClass("CPage", "CSGGameObject");
    static CGameObjectClassLink pageLink(CSGGameObject::kClassID, CPage::kClassID);
    static CFactoryCategoryTag pageTag(pageClass, "GOBClass");
    static CStdGameObjectClass<CHUDPage, CHUDPage::kClassID, CPage> hudPageClass("CHUDPage", "CPage");
    static CGameObjectClassLink hudPageLink(CPage::kClassID, CHUDPage::kClassID);
    static CFactoryCategoryTag hudPageTag(hudPageClass, "GOBClass");
    static CStdGameObjectClass<CCreditsPage, CCreditsPage::kClassID, CPage> creditsPageClass("CCreditsPage", "CPage");
    static CGameObjectClassLink creditsPageLink(CPage::kClassID, CCreditsPage::kClassID);
    static CFactoryCategoryTag creditsPageTag(creditsPageClass, "GOBClass");

    static CStdObjectFactory<CPageGenerator, CPageGenerator::kClassID> pageGenerator("CPageGenerator",
                                                                                     "CResourceGenerator");
    static CFactoryCategoryTag pageGeneratorTag(pageGenerator, "Resource");

    static CStdGameObjectClass<CPageManager, CPageManager::kClassID, CController> pageManagerClass("CPageManager",
                                                                                                  "CController");
    static CGameObjectClassLink pageManagerLink(CController::kClassID, CPageManager::kClassID);
    static CFactoryCategoryTag pageManagerTag(pageManagerClass, "GOBClass");

    static CGameObjectClassLink screenWidgetLink(CSGGameObject::kClassID, CScreenWidget::kClassID, "CScreenWidget");
    static CStdGameObjectClass<CTargetTracker, CTargetTracker::kClassID, CScreenWidget> targetTrackerClass(
        "CTargetTracker", "CScreenWidget");
    static CGameObjectClassLink targetTrackerLink(CScreenWidget::kClassID, CTargetTracker::kClassID);
    static CFactoryCategoryTag targetTrackerTag(targetTrackerClass, "GOBClass");
    static CStdGameObjectClass<CTextList, CTextList::kClassID, CScreenWidget> textListClass("CTextList",
                                                                                           "CScreenWidget");
    static CGameObjectClassLink textListLink(CScreenWidget::kClassID, CTextList::kClassID);
    static CFactoryCategoryTag textListTag(textListClass, "GOBClass");
    static CStdGameObjectClass<CTextField, CTextField::kClassID, CScreenWidget> textFieldClass("CTextField",
                                                                                              "CScreenWidget");
    static CGameObjectClassLink textFieldLink(CScreenWidget::kClassID, CTextField::kClassID);
    static CFactoryCategoryTag textFieldTag(textFieldClass, "GOBClass");
    static CStdGameObjectClass<CModelViewer, CModelViewer::kClassID, CScreenWidget> modelViewerClass(
        "CModelViewer", "CScreenWidget");
    static CGameObjectClassLink modelViewerLink(CScreenWidget::kClassID, CModelViewer::kClassID);
    static CFactoryCategoryTag modelViewerTag(modelViewerClass, "GOBClass");
    static CStdGameObjectClass<CStateIcon, CStateIcon::kClassID, CScreenWidget> stateIconClass("CStateIcon",
                                                                                              "CScreenWidget");
    static CGameObjectClassLink stateIconLink(CScreenWidget::kClassID, CStateIcon::kClassID);
    static CFactoryCategoryTag stateIconTag(stateIconClass, "GOBClass");
    static CStdGameObjectClass<CTargetViewer, CTargetViewer::kClassID, CScreenWidget> targetViewerClass(
        "CTargetViewer", "CScreenWidget");
    static CGameObjectClassLink targetViewerLink(CScreenWidget::kClassID, CTargetViewer::kClassID);
    static CFactoryCategoryTag targetViewerTag(targetViewerClass, "GOBClass");
    static CStdGameObjectClass<CDynamicReticle, CDynamicReticle::kClassID, CScreenWidget> dynamicReticleClass(
        "CDynamicReticle", "CScreenWidget");
    static CGameObjectClassLink dynamicReticleLink(CScreenWidget::kClassID, CDynamicReticle::kClassID);
    static CFactoryCategoryTag dynamicReticleTag(dynamicReticleClass, "GOBClass");

    static CGameObjectClassLink absGaugeLink(CScreenWidget::kClassID, CAbsGauge::kClassID, "CAbsGauge");
    static CStdGameObjectClass<CLinearGauge, CLinearGauge::kClassID, CAbsGauge> linearGaugeClass("CLinearGauge",
                                                                                                 "CAbsGauge");
    static CGameObjectClassLink linearGaugeLink(CAbsGauge::kClassID, CLinearGauge::kClassID);
    static CFactoryCategoryTag linearGaugeTag(linearGaugeClass, "GOBClass");
    static CStdGameObjectClass<CRadialGauge, CRadialGauge::kClassID, CAbsGauge> radialGaugeClass("CRadialGauge",
                                                                                                 "CAbsGauge");
    static CGameObjectClassLink radialGaugeLink(CAbsGauge::kClassID, CRadialGauge::kClassID);
    static CFactoryCategoryTag radialGaugeTag(radialGaugeClass, "GOBClass");
    static CStdGameObjectClass<CDigitalGauge, CDigitalGauge::kClassID, CAbsGauge> digitalGaugeClass("CDigitalGauge",
                                                                                                    "CAbsGauge");
    static CGameObjectClassLink digitalGaugeLink(CAbsGauge::kClassID, CDigitalGauge::kClassID);
    static CFactoryCategoryTag digitalGaugeTag(digitalGaugeClass, "GOBClass");
    static CStdGameObjectClass<CWingmanCommands, CWingmanCommands::kClassID, CScreenWidget> wingmanClass(
        "CWingmanCommands", "CScreenWidget");
    static CGameObjectClassLink wingmanLink(CScreenWidget::kClassID, CWingmanCommands::kClassID);
    static CFactoryCategoryTag wingmanTag(wingmanClass, "GOBClass");
    static CStdGameObjectClass<CBombingPip, CBombingPip::kClassID, CScreenWidget> bombingPipClass("CBombingPip",
                                                                                                 "CScreenWidget");
    static CGameObjectClassLink bombingPipLink(CScreenWidget::kClassID, CBombingPip::kClassID);
    static CFactoryCategoryTag bombingPipTag(bombingPipClass, "GOBClass");
    static CStdGameObjectClass<CFadeDigitalGauge, CFadeDigitalGauge::kClassID, CAbsGauge> fadeDigitalGaugeClass(
        "CFadeDigitalGauge", "CAbsGauge");
    static CGameObjectClassLink fadeDigitalGaugeLink(CAbsGauge::kClassID, CFadeDigitalGauge::kClassID);
    static CFactoryCategoryTag fadeDigitalGaugeTag(fadeDigitalGaugeClass, "GOBClass");
    static CStdGameObjectClass<CCraftTracker, CCraftTracker::kClassID, CTargetTracker> craftTrackerClass(
        "CCraftTracker", "CTargetTracker");
    static CGameObjectClassLink craftTrackerLink(CTargetTracker::kClassID, CCraftTracker::kClassID);
    static CFactoryCategoryTag craftTrackerTag(craftTrackerClass, "GOBClass");
    static CStdGameObjectClass<CNumericField, CNumericField::kClassID, CTextField> numericFieldClass("CNumericField",
                                                                                                    "CTextField");
    static CGameObjectClassLink numericFieldLink(CTextField::kClassID, CNumericField::kClassID);
    static CFactoryCategoryTag numericFieldTag(numericFieldClass, "GOBClass");
    static CStdGameObjectClass<CTimerField, CTimerField::kClassID, CTextField> timerFieldClass("CTimerField",
                                                                                              "CTextField");
    static CGameObjectClassLink timerFieldLink(CTextField::kClassID, CTimerField::kClassID);
    static CFactoryCategoryTag timerFieldTag(timerFieldClass, "GOBClass");
    static CStdGameObjectClass<CTargetTextField, CTargetTextField::kClassID, CTextField> targetTextFieldClass(
        "CTargetTextField", "CTextField");
    static CGameObjectClassLink targetTextFieldLink(CTextField::kClassID, CTargetTextField::kClassID);
    static CFactoryCategoryTag targetTextFieldTag(targetTextFieldClass, "GOBClass");

    static CStdGameObjectClass<CWeaponSelectWidget, CWeaponSelectWidget::kClassID, CScreenWidget> weaponSelectClass(
        "CWeaponSelectWidget", "CScreenWidget");
    static CGameObjectClassLink weaponSelectLink(CScreenWidget::kClassID, CWeaponSelectWidget::kClassID);
    static CFactoryCategoryTag weaponSelectTag(weaponSelectClass, "GOBClass");
    static CStdGameObjectClass<CQuadWidget, CQuadWidget::kClassID, CScreenWidget> quadClass("CQuadWidget",
                                                                                           "CScreenWidget");
    static CGameObjectClassLink quadLink(CScreenWidget::kClassID, CQuadWidget::kClassID);
    static CFactoryCategoryTag quadTag(quadClass, "GOBClass");
    static CStdGameObjectClass<CLightningWidget, CLightningWidget::kClassID, CQuadWidget> lightningClass(
        "CLightningWidget", "CQuadWidget");
    static CGameObjectClassLink lightningLink(CQuadWidget::kClassID, CLightningWidget::kClassID);
    static CFactoryCategoryTag lightningTag(lightningClass, "GOBClass");

    static CStdObjectFactory<CCreditsInfoGenerator, CCreditsInfoGenerator::kClassID> creditsGenerator(
        "CCreditsInfoGenerator", "CResourceGenerator");
    static CFactoryCategoryTag creditsGeneratorTag(creditsGenerator, "Resource");

    static CStdObjectFactory<CFontGenerator, CFontGenerator::kClassID> fontGenerator("CFontGenerator",
                                                                                     "CResourceGenerator");
    static CFactoryCategoryTag fontGeneratorTag(fontGenerator, "Resource");
}
