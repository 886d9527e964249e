// The HUD folder's registration objects (see ClassRegistration.h), in the
// order of the page classes' table: the page, the page generator, the page
// manager, the widget base (abstract: the database's class registry knows
// its name and base for type tests and lifecycle subscriptions, but nothing
// makes one) and the widget base's name set. Widget classes add their rows
// at their places.
#include "core/Factory.h"
#include "core/ProgramClasses.h"
#include "god/AbsGameObjectDB.h"
#include "god/GameObjectClass.h"
#include "hud/Page.h"
#include "hud/PageGenerator.h"
#include "hud/PageManager.h"
#include "hud/ScreenWidget.h"

CStaticNameSet CScreenWidget::msBuiltinNames;

void EnlistHudClasses()
{
    static CStdGameObjectClass<CPage, CPage::kClassID, CSGGameObject> pageClass("CPage", "CSGGameObject");
    static CGameObjectClassLink pageLink(CSGGameObject::kClassID, CPage::kClassID);
    static CFactoryCategoryTag pageTag(pageClass, "GOBClass");

    static CStdObjectFactory<CPageGenerator, CPageGenerator::kClassID> pageGenerator("CPageGenerator",
                                                                                     "CResourceGenerator");
    static CFactoryCategoryTag pageGeneratorTag(pageGenerator, "Resource");

    static CStdGameObjectClass<CPageManager, CPageManager::kClassID, CController> pageManagerClass("CPageManager",
                                                                                                  "CController");
    static CGameObjectClassLink pageManagerLink(CController::kClassID, CPageManager::kClassID);
    static CFactoryCategoryTag pageManagerTag(pageManagerClass, "GOBClass");

    static CGameObjectClassLink screenWidgetLink(CSGGameObject::kClassID, CScreenWidget::kClassID, "CScreenWidget");
}
