#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "gl/GL.h"
#include "gl/GLInit.h"
#include "platform/graphics/FrameBuffer.h"

// Every bad call sets its error, changes nothing it should not and draws
// nothing; the sanitizers watch for reads through the bad arguments.
TEST(GLError, BadCallsSetTheirErrorsAndDrawNothing)
{
    zglInit();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    const float positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, positions);
    const uint16_t indices[3] = {0, 1, 2};
    const uint32_t texel = 0xFFFFFFFF;
    const float values[4] = {0, 0, 0, 0};
    const struct {
        const char* call;
        std::function<void()> run;
        GLenum error;
    } cases[] = {
        {"glEnable unknown", [] { glEnable(0x1234); }, GL_INVALID_ENUM},
        {"glDisable unknown", [] { glDisable(GL_LIGHT7 + 1); }, GL_INVALID_ENUM},
        {"glDepthFunc", [] { glDepthFunc(0x0208); }, GL_INVALID_ENUM},
        {"glBlendFunc unlisted", [] { glBlendFunc(GL_ONE, 0x0301); }, GL_INVALID_ENUM},
        {"glCullFace", [] { glCullFace(GL_CCW); }, GL_INVALID_ENUM},
        {"glFrontFace", [] { glFrontFace(GL_BACK); }, GL_INVALID_ENUM},
        {"glMatrixMode", [] { glMatrixMode(0x1702); }, GL_INVALID_ENUM},
        {"glViewport negative", [] { glViewport(0, 0, -1, 10); }, GL_INVALID_VALUE},
        {"glScissor negative", [] { glScissor(0, 0, 10, -1); }, GL_INVALID_VALUE},
        {"glPopMatrix empty", [] { glPopMatrix(); }, GL_STACK_UNDERFLOW},
        {"glLoadMatrixf null", [] { glLoadMatrixf(nullptr); }, GL_INVALID_VALUE},
        {"glFrustum near 0", [] { glFrustum(-1, 1, -1, 1, 0, 10); }, GL_INVALID_VALUE},
        {"glOrtho NaN", [] { glOrtho(std::nan(""), 1, -1, 1, -1, 1); }, GL_INVALID_VALUE},
        {"glVertexPointer size 5", [&] { glVertexPointer(5, GL_FLOAT, 0, positions); }, GL_INVALID_VALUE},
        {"glVertexPointer bytes", [&] { glVertexPointer(3, GL_UNSIGNED_BYTE, 0, positions); }, GL_INVALID_ENUM},
        {"glColorPointer floats", [&] { glColorPointer(4, GL_FLOAT, 0, positions); }, GL_INVALID_ENUM},
        {"glTexCoordPointer negative stride", [&] { glTexCoordPointer(2, GL_FLOAT, -4, positions); }, GL_INVALID_VALUE},
        {"glEnableClientState unknown", [] { glEnableClientState(0x8077); }, GL_INVALID_ENUM},
        {"glDrawArrays quads", [] { glDrawArrays(0x0007, 0, 3); }, GL_INVALID_ENUM},
        {"glDrawArrays negative", [] { glDrawArrays(GL_TRIANGLES, -1, 3); }, GL_INVALID_VALUE},
        {"glDrawElements 32-bit", [&] { glDrawElements(GL_TRIANGLES, 3, 0x1405, indices); }, GL_INVALID_ENUM},
        {"glDrawElements null", [] { glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, nullptr); }, GL_INVALID_VALUE},
        {"colour array without data", [] {
             glEnableClientState(GL_COLOR_ARRAY);
             glColorPointer(4, GL_UNSIGNED_BYTE, 0, nullptr);
             glDrawArrays(GL_TRIANGLES, 0, 3);
             glDisableClientState(GL_COLOR_ARRAY);
         }, GL_INVALID_OPERATION},
        {"glBindTexture unknown", [] { glBindTexture(GL_TEXTURE_2D, 999); }, GL_INVALID_VALUE},
        {"glBindTexture target", [&] { glBindTexture(0x0DE0, texture); }, GL_INVALID_ENUM},
        {"glTexImage2D level 1", [&] {
             glBindTexture(GL_TEXTURE_2D, texture);
             glTexImage2D(GL_TEXTURE_2D, 1, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &texel);
         }, GL_INVALID_VALUE},
        {"glTexImage2D 4097 wide", [&] { glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4097, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &texel); }, GL_INVALID_VALUE},
        {"glTexImage2D 0 high", [&] { glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 0, 0, GL_RGBA, GL_UNSIGNED_BYTE, &texel); }, GL_INVALID_VALUE},
        {"glTexImage2D null", [] { glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr); }, GL_INVALID_VALUE},
        {"glTexImage2D format", [&] { glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, 0x1907, GL_UNSIGNED_BYTE, &texel); }, GL_INVALID_ENUM},
        {"glTexImage2D index into RGBA", [&] { glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_COLOR_INDEX, GL_UNSIGNED_BYTE, &texel); }, GL_INVALID_OPERATION},
        {"zglTexPalette null", [] { zglTexPalette(nullptr); }, GL_INVALID_VALUE},
        {"glTexParameteri wrap", [] { glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_LINEAR); }, GL_INVALID_ENUM},
        {"glTexParameteri filter", [] { glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, 0x2703); }, GL_INVALID_ENUM},
        {"glTexEnvi mode", [] { glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, 0x2101); }, GL_INVALID_ENUM},
        {"glTexImage2D unbound", [&] {
             glBindTexture(GL_TEXTURE_2D, 0);
             glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &texel);
         }, GL_INVALID_OPERATION},
        {"glLightfv light 8", [&] { glLightfv(GL_LIGHT7 + 1, GL_DIFFUSE, values); }, GL_INVALID_ENUM},
        {"glLightfv parameter", [&] { glLightfv(GL_LIGHT0, 0x1202, values); }, GL_INVALID_ENUM},
        {"glLightf cut-off 95", [] { glLightf(GL_LIGHT0, GL_SPOT_CUTOFF, 95.0f); }, GL_INVALID_VALUE},
        {"glLightf attenuation negative", [] { glLightf(GL_LIGHT0, GL_LINEAR_ATTENUATION, -1.0f); }, GL_INVALID_VALUE},
        {"glLightModelfv", [&] { glLightModelfv(0x0B51, values); }, GL_INVALID_ENUM},
        {"glFogi mode", [] { glFogi(GL_FOG_MODE, 0x0802); }, GL_INVALID_ENUM},
        {"glFogf density negative", [] { glFogf(GL_FOG_DENSITY, -1.0f); }, GL_INVALID_VALUE},
        {"glFogf infinite end", [] { glFogf(GL_FOG_END, INFINITY); }, GL_INVALID_VALUE},
        {"glPointSize 0", [] { glPointSize(0.0f); }, GL_INVALID_VALUE},
        {"glGenLists negative", [] { glGenLists(-1); }, GL_INVALID_VALUE},
        {"glNewList unknown id", [] { glNewList(4000000000u, GL_COMPILE); }, GL_INVALID_VALUE},
        {"glNewList execute", [] { glNewList(1, 0x1301); }, GL_INVALID_ENUM},
        {"glEndList without list", [] { glEndList(); }, GL_INVALID_OPERATION},
        {"glCallList out of range", [] { glCallList(0xFFFFFFFFu); }, GL_INVALID_VALUE},
        {"glCallList 0", [] { glCallList(0); }, GL_INVALID_VALUE},
        {"glDeleteLists negative", [] { glDeleteLists(1, -1); }, GL_INVALID_VALUE},
        {"zglDrawImage flag", [&] { zglDrawImage(&texel, 0, 0, 2, 1.0f); }, GL_INVALID_ENUM},
        {"zglDrawImage scale NaN", [&] { zglDrawImage(&texel, 0, 0, 0, std::nanf("")); }, GL_INVALID_VALUE},
        {"zglDrawImage null", [] { zglDrawImage(nullptr, 0, 0, 0, 1.0f); }, GL_INVALID_VALUE},
        {"zglSetDisplaySize 0", [] { zglSetDisplaySize(0, 448); }, GL_INVALID_VALUE},
        {"zglSetDisplaySize 5000", [] { zglSetDisplaySize(640, 5000); }, GL_INVALID_VALUE},
    };
    for (const auto& c : cases) {
        c.run();
        EXPECT_EQ(glGetError(), c.error) << c.call;
        EXPECT_EQ(glGetError(), GL_NO_ERROR) << c.call;   // read once, then cleared
    }
    // The first error is kept until it is read.
    glEnable(0x1234);
    glViewport(0, 0, -1, -1);
    EXPECT_EQ(glGetError(), GLenum(GL_INVALID_ENUM));
    // Nothing reached the back buffer.
    const CFrameBuffer& frame = GetFrameBuffer();
    for (uint32_t y = 0; y < frame.GetHeight(); y += 7)
        for (uint32_t x = 0; x < frame.GetWidth(); x += 7) ASSERT_EQ(frame.GetBackPixel(x, y), 0xFF000000u);
}

TEST(GLError, StacksOverflowAtTheirDepth)
{
    glMatrixMode(GL_PROJECTION);
    for (int i = 0; i < 3; ++i) glPushMatrix();
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
    glPushMatrix();
    EXPECT_EQ(glGetError(), GLenum(GL_STACK_OVERFLOW));
    glMatrixMode(GL_MODELVIEW);
    for (int i = 0; i < 31; ++i) glPushMatrix();
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
    glPushMatrix();
    EXPECT_EQ(glGetError(), GLenum(GL_STACK_OVERFLOW));
    // The stacks left as they were found, for whatever runs next.
    for (int i = 0; i < 31; ++i) glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    for (int i = 0; i < 3; ++i) glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
}
