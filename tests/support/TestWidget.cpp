#include "support/TestWidget.h"

#include "core/Factory.h"
#include "engine3d/WorldNode.h"
#include "god/AbsGameObjectDB.h"
#include "god/GameObjectClass.h"

CTestWidget::CTestWidget()
{
    ++live;
    SetNode(new CWorldNode);
}

void EnlistTestWidgetClass()
{
    static CStdGameObjectClass<CTestWidget, CTestWidget::kClassID, CScreenWidget> widgetClass("CTestWidget",
                                                                                             "CScreenWidget");
    static CGameObjectClassLink widgetLink(CScreenWidget::kClassID, CTestWidget::kClassID);
    static CFactoryCategoryTag widgetTag(widgetClass, "GOBClass");
}

void EnlistRecordingPageClass()
{
    static CStdGameObjectClass<CRecordingPage, CRecordingPage::kClassID, CPage> pageClass("CRecordingPage", "CPage");
    static CGameObjectClassLink pageLink(CPage::kClassID, CRecordingPage::kClassID);
    static CFactoryCategoryTag pageTag(pageClass, "GOBClass");
}
