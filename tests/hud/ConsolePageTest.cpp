// The platform console on the sample disc's console page: loading it,
// showing it with the input line, the output list shown or hidden, and
// clearing.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "hud/PS2Console.h"
#include "hud/PageManager.h"
#include "hud/TextField.h"
#include "hud/TextList.h"
#include "hud/TextWidgetFixture.h"
#include "input/Keyboard.h"
#include "support/CaptureStdout.h"
#include "support/SourceTree.h"

namespace {

class ConsolePageTest : public TextWidgetFixture {
protected:
    void SetUp() override
    {
        TextWidgetFixture::SetUp();
        fonts->SetDefaultFontKey(key);
        CGOBCreateArgs args("_pagemgr");
        pages = dynamic_cast<CPageManager*>(GetClassManager()->CreateObject(CPageManager::kClassID, &args));
        ASSERT_NE(pages, nullptr);
        GetClassManager()->RegisterObject("PageMgr", pages);
        std::ifstream file(SourceDir() / "data/packs/base/console.page", std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        LoadPack({{"console.page", text.str()}});
        console = std::make_unique<CPS2Console>();
        CaptureStdout quiet;
        console->CreatePage();
    }
    void TearDown() override
    {
        console.reset();
        GetClassManager()->UnregisterObject("PageMgr");
        TextWidgetFixture::TearDown();
    }

    CTextList* OutputList()
    {
        return dynamic_cast<CTextList*>(CAbsGameObjectDB::GetGOD()->FindObjectByName("_console\\outtext"));
    }
    CTextField* InputField()
    {
        return dynamic_cast<CTextField*>(CAbsGameObjectDB::GetGOD()->FindObjectByName("_console\\intext"));
    }
    std::vector<std::string> Listed()
    {
        std::vector<std::string> texts;
        for (const auto& line : OutputList()->GetLines()) texts.push_back(line.text);
        return texts;
    }
    void Press(char c)
    {
        for (uint32_t code = 0; code < 256; ++code) {
            if (CKeyboard::GetCharacter(static_cast<uint8_t>(code), false) != c) continue;
            CKeyboardEvent event(CKeyboardEvent::kKeyPressed, static_cast<uint8_t>(code));
            console->HandleEvent(event, nullptr);
            return;
        }
    }

    CPageManager* pages = nullptr;
    std::unique_ptr<CPS2Console> console;
};

TEST_F(ConsolePageTest, CreatePageLoadsTheConsolePageAndHookInputShowsItOnPanel2)
{
    ASSERT_TRUE(console->IsPageCreated());
    ASSERT_NE(OutputList(), nullptr);
    ASSERT_NE(InputField(), nullptr);
    ASSERT_NE(console->GetRedirector(), nullptr);
    CPage* page = pages->FindPage(console->GetPageID());
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->IsShown());

    console->HookInput();
    EXPECT_TRUE(page->IsShown());
    EXPECT_EQ(page->GetPanel(), 2);
    Press('a');
    Press('b');
    EXPECT_EQ(InputField()->GetText(), "ab");

    console->HidePage();
    EXPECT_FALSE(page->IsShown());
}

TEST_F(ConsolePageTest, LogLinesReachTheListOnlyWhileShownAndPrintInfoAlways)
{
    CaptureStdout quiet;
    Log(kLogInfo, "hidden line");
    console->PrintInfo("info %d", 1);
    console->HookInput();
    Log(kLogWarning, "shown line");
    EXPECT_EQ(Listed(), (std::vector<std::string>{"info 1", "shown line"}));
}

TEST_F(ConsolePageTest, ClearEmptiesTheListTheFieldAndTheLine)
{
    console->HookInput();
    console->PrintInfo("something");
    Press('a');
    console->Clear();
    EXPECT_TRUE(Listed().empty());
    EXPECT_EQ(InputField()->GetText(), "");
    EXPECT_EQ(console->GetInputLine(), "");
}

}  // namespace
