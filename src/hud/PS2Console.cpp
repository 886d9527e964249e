#include "hud/PS2Console.h"

#include "gl/GL.h"
#include "platform/graphics/DebugScreen.h"
#include "platform/graphics/FrameBuffer.h"

void CPS2Console::CreatePage()
{
    CDebugScreen& screen = GetDebugScreen();
    screen.Init();
    mDebugScreen = screen.Open(kGridX, kGridY, kColumns, kLines);
    screen.Clear(mDebugScreen);
    screen.SetColour(mDebugScreen, kColour);
    CScreenConsole::CreatePage();
}

int32_t CPS2Console::OutputLineDirect(const std::string& line, uint8_t level)
{
    if (IsClosed()) return 0;
    CScreenConsole::OutputLineDirect(line, level);
    if (mDebugScreen == 0) return 0;
    CDebugScreen& screen = GetDebugScreen();
    screen.Print(mDebugScreen, line + "\n");
    screen.Draw(mDebugScreen, GetFrameBuffer());
    zglSwapBuffers();
    return 0;
}
