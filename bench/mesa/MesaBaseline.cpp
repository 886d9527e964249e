#include "mesa/MesaBaseline.h"
#include "mesa/MesaGL.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdlib>
#include <cstring>

// Every OpenGL entry point is fetched from EGL: the benchmark links the GL
// library of this project, whose functions carry the same names.
namespace {
mesa::SFunctions gl;
EGLDisplay g_display = EGL_NO_DISPLAY;
EGLContext g_context = EGL_NO_CONTEXT;
GLuint g_list = 0;

bool Load(std::string& error)
{
#define MESA_LOAD(ret, name, args)                                                   \
    gl.name = reinterpret_cast<decltype(gl.name)>(eglGetProcAddress("gl" #name));    \
    if (!gl.name) {                                                                  \
        error = "no gl" #name;                                                       \
        return false;                                                                \
    }
    MESA_GL_FUNCTIONS(MESA_LOAD)
#undef MESA_LOAD
    return true;
}
}  // namespace

const mesa::SFunctions& MesaGL() { return gl; }

bool MesaOpen(const char* driver, std::string& renderer, std::string& error)
{
    MesaClose();
    // Read when the display is initialised.
    setenv("GALLIUM_DRIVER", driver, 1);
    setenv("LP_NUM_THREADS", "1", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        error = "EGL has no platform displays";
        return false;
    }
    g_display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (g_display == EGL_NO_DISPLAY || !eglInitialize(g_display, nullptr, nullptr)) {
        error = "no surfaceless EGL display";
        return false;
    }
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error = "EGL offers no desktop OpenGL";
        return false;
    }
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    eglChooseConfig(g_display, configAttributes, &config, 1, &count);
    const EGLint contextAttributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                        EGL_NONE};
    g_context = eglCreateContext(g_display, count ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, contextAttributes);
    if (g_context == EGL_NO_CONTEXT || !eglMakeCurrent(g_display, EGL_NO_SURFACE, EGL_NO_SURFACE, g_context)) {
        error = "no OpenGL context";
        return false;
    }
    if (!Load(error)) return false;
    renderer = reinterpret_cast<const char*>(gl.GetString(GL_RENDERER));
    if (renderer.find(driver) == std::string::npos) {
        error = "asked for " + std::string(driver) + ", got " + renderer;
        return false;
    }
    GLuint framebuffer = 0, buffers[2] = {};
    gl.GenFramebuffers(1, &framebuffer);
    gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.GenRenderbuffers(2, buffers);
    gl.BindRenderbuffer(GL_RENDERBUFFER, buffers[0]);
    gl.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 640, 448);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers[0]);
    gl.BindRenderbuffer(GL_RENDERBUFFER, buffers[1]);
    gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, 640, 448);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, buffers[1]);
    if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        error = "incomplete frame buffer object";
        return false;
    }
    gl.Viewport(0, 0, 640, 448);
    return true;
}

void MesaPrepare(const SBenchScene& scene)
{
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadIdentity();
    gl.Ortho(0, 640, 448, 0, -1, 1);
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadIdentity();
    gl.ClearColor(0, 0, 0, 1);
    (scene.depthTest ? gl.Enable : gl.Disable)(GL_DEPTH_TEST);
    gl.DepthFunc(GL_LEQUAL);
    (scene.blended ? gl.Enable : gl.Disable)(GL_BLEND);
    gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl.Disable(GL_TEXTURE_2D);
    if (scene.textured) {
        GLuint name = 0;
        gl.GenTextures(1, &name);
        gl.BindTexture(GL_TEXTURE_2D, name);
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, scene.textureSize, scene.textureSize, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                      scene.texture);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        gl.Enable(GL_TEXTURE_2D);
    }
    gl.Disable(GL_LIGHTING);
    if (scene.lit) {
        const float ambient[4] = {0.2f, 0.2f, 0.2f, 1}, diffuse[4] = {0.8f, 0.8f, 0.8f, 1}, light[4] = {0, 0.6f, 0.8f, 0};
        gl.LightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
        gl.Lightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
        gl.Lightfv(GL_LIGHT0, GL_POSITION, light);
        gl.Enable(GL_LIGHT0);
        gl.Enable(GL_LIGHTING);
        gl.Enable(GL_COLOR_MATERIAL);   // vertex colours are the material, as in the library
    }
    gl.EnableClientState(GL_VERTEX_ARRAY);
    gl.VertexPointer(3, GL_FLOAT, 0, scene.positions);
    gl.EnableClientState(GL_COLOR_ARRAY);
    gl.ColorPointer(4, GL_UNSIGNED_BYTE, 0, scene.colours);
    (scene.textured ? gl.EnableClientState : gl.DisableClientState)(GL_TEXTURE_COORD_ARRAY);
    gl.TexCoordPointer(2, GL_FLOAT, 0, scene.texCoords);
    (scene.lit ? gl.EnableClientState : gl.DisableClientState)(GL_NORMAL_ARRAY);
    gl.NormalPointer(GL_FLOAT, 0, scene.normals);
    if (g_list) gl.DeleteLists(g_list, 1);
    g_list = 0;
    if (scene.displayList) {
        g_list = gl.GenLists(1);
        gl.NewList(g_list, GL_COMPILE);
        gl.DrawArrays(GL_TRIANGLES, 0, scene.vertexCount);
        gl.EndList();
    }
}

void MesaDraw(const SBenchScene& scene, bool clear)
{
    if (clear) gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (g_list) gl.CallList(g_list);
    else gl.DrawArrays(GL_TRIANGLES, 0, scene.vertexCount);
    gl.Finish();
}

void MesaReadPicture(uint32_t* pixels)
{
    // Rows come from the bottom of the frame buffer; the picture's run from the top.
    for (int32_t row = 0; row < 448; ++row)
        gl.ReadPixels(0, 447 - row, 640, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixels + size_t(row) * 640);
}

void MesaClose()
{
    if (g_display == EGL_NO_DISPLAY) return;
    eglMakeCurrent(g_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (g_context != EGL_NO_CONTEXT) eglDestroyContext(g_display, g_context);
    eglTerminate(g_display);
    g_context = EGL_NO_CONTEXT;
    g_display = EGL_NO_DISPLAY;
    g_list = 0;
}
