// The GL library against the machine's own software OpenGL (Mesa llvmpipe on
// one thread, and softpipe), on the same triangles in the same run at
// 640 x 448: filled, textured (bilinear) and alpha-blended triangles, each
// depth-tested, small and large; the fill rate; lit textured triangles; a
// display list against vertex arrays. Items are triangles; "pixels" counts
// the fill rate. Times are wall-clock (Mesa draws on a thread of its own),
// after one untimed draw on each side; read the min of the repetitions
// (softpipe, the reference picture's driver, draws once). The
// CPU column is the whole process's processor time, Mesa's drawing thread
// included. With Mesa, GL/<case>/rounds draws the case on the library and on
// llvmpipe in turn, five rounds of at least 50 ms each, and reports the
// least wall and processor time a draw of each side took over the rounds
// and llvmpipe's time over the library's (at least 1: the library is at
// least as fast); alternating, a change in the machine's load falls on both.
// The benchmark's scene (lit triangles under a blended textured layer) is
// left as gl-bench-scene.tga beside this program and, with Mesa,
// GL/SceneAgreement draws it on each driver too, leaves that picture as
// gl-bench-scene-<driver>.tga and counts the pixels that differ: more than
// 0.1% off by over 8 levels from softpipe is reported as an error.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchStatistics.h"
#include "gl/GL.h"
#include "gl/GLInit.h"
#include "platform/host/HostFileIo.h"
#include "support/GLPixelView.h"
#ifdef ZOV_MESA_BASELINE
#include "mesa/DriverRounds.h"
#include "mesa/MesaBaseline.h"
#else
struct SBenchScene {
    const float* positions = nullptr;
    const uint32_t* colours = nullptr;
    const float* texCoords = nullptr;
    const float* normals = nullptr;
    int32_t vertexCount = 0;
    bool textured = false, blended = false, lit = false, depthTest = true, displayList = false;
    const uint32_t* texture = nullptr;
    int32_t textureSize = 0;
};
#endif

namespace {
constexpr int32_t kTextureSize = 64;

// Triangles of about `side` pixels a leg, scattered over the screen at
// depths in -0.9..0.9; full-screen quads for the fill rate.
struct SSceneData {
    std::vector<float> positions, texCoords, normals;
    std::vector<uint32_t> colours;
    std::vector<uint32_t> texture;
    SBenchScene scene;
};

SSceneData MakeScene(int32_t triangles, float side, bool fullScreen, uint8_t alpha)
{
    SSceneData d;
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> x(0, 640 - side), y(0, 448 - side), z(-0.9f, 0.9f);
    std::uniform_int_distribution<uint32_t> channel(40, 255);
    for (int32_t t = 0; t < triangles; ++t) {
        float corners[3][2];
        if (fullScreen) {
            const float quad[2][3][2] = {{{0, 0}, {0, 448}, {640, 448}}, {{0, 0}, {640, 448}, {640, 0}}};
            for (int k = 0; k < 3; ++k) corners[k][0] = quad[t % 2][k][0], corners[k][1] = quad[t % 2][k][1];
        } else {
            const float cx = x(random), cy = y(random);
            const float shape[3][2] = {{0, 0}, {0, side}, {side, side * 0.9f}};
            for (int k = 0; k < 3; ++k) corners[k][0] = cx + shape[k][0], corners[k][1] = cy + shape[k][1];
        }
        const float depth = fullScreen ? 0.0f : z(random);
        const uint32_t colour = channel(random) | channel(random) << 8 | channel(random) << 16 | uint32_t(alpha) << 24;
        const float uv[3][2] = {{0, 0}, {0, 1}, {1, 1}};
        for (int k = 0; k < 3; ++k) {
            d.positions.insert(d.positions.end(), {corners[k][0], corners[k][1], depth});
            d.texCoords.insert(d.texCoords.end(), {uv[k][0], uv[k][1]});
            d.normals.insert(d.normals.end(), {0, 0, 1});
            d.colours.push_back(colour);
        }
    }
    for (int32_t i = 0; i < kTextureSize * kTextureSize; ++i) {
        const bool check = ((i / kTextureSize) / 8 + (i % kTextureSize) / 8) % 2;
        d.texture.push_back(check ? 0xFFFFFFFFu : 0xFF4080C0u);
    }
    d.scene.positions = d.positions.data();
    d.scene.colours = d.colours.data();
    d.scene.texCoords = d.texCoords.data();
    d.scene.normals = d.normals.data();
    d.scene.vertexCount = triangles * 3;
    d.scene.texture = d.texture.data();
    d.scene.textureSize = kTextureSize;
    return d;
}

// The library, set up as Mesa is in MesaPrepare.
GLuint g_list = 0;
void ZglPrepare(const SBenchScene& scene)
{
    zglInit();
    LoadPixelView();
    glClearColor(0, 0, 0, 1);
    (scene.depthTest ? glEnable : glDisable)(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    (scene.blended ? glEnable : glDisable)(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_TEXTURE_2D);
    if (scene.textured) {
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, scene.textureSize, scene.textureSize, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     scene.texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glEnable(GL_TEXTURE_2D);
    }
    glDisable(GL_LIGHTING);
    if (scene.lit) {
        const float ambient[4] = {0.2f, 0.2f, 0.2f, 1}, diffuse[4] = {0.8f, 0.8f, 0.8f, 1}, light[4] = {0, 0.6f, 0.8f, 0};
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
        glLightfv(GL_LIGHT0, GL_POSITION, light);
        glEnable(GL_LIGHT0);
        glEnable(GL_LIGHTING);
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, scene.positions);
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, scene.colours);
    (scene.textured ? glEnableClientState : glDisableClientState)(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, 0, scene.texCoords);
    (scene.lit ? glEnableClientState : glDisableClientState)(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, 0, scene.normals);
    if (g_list) glDeleteLists(g_list, 1);
    g_list = 0;
    if (scene.displayList) {
        g_list = glGenLists(1);
        glNewList(g_list, GL_COMPILE);
        glDrawArrays(GL_TRIANGLES, 0, scene.vertexCount);
        glEndList();
    }
}

void ZglDraw(const SBenchScene& scene)
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (g_list) glCallList(g_list);
    else glDrawArrays(GL_TRIANGLES, 0, scene.vertexCount);
}

struct SCase {
    const char* name;
    int32_t triangles;
    float side;
    bool fullScreen, textured, blended, lit, list;
};
const SCase kCases[] = {
    {"Filled/small", 10000, 8, false, false, false, false, false},
    {"Filled/large", 500, 80, false, false, false, false, false},
    {"Textured/small", 10000, 8, false, true, false, false, false},
    {"Textured/large", 500, 80, false, true, false, false, false},
    {"Blended/small", 10000, 8, false, false, true, false, false},
    {"Blended/large", 500, 80, false, false, true, false, false},
    {"FillRate", 8, 0, true, false, false, false, false},
    {"LitTextured/small", 10000, 8, false, true, false, true, false},
    {"Arrays/small", 10000, 8, false, false, false, false, false},
    {"DisplayList/small", 10000, 8, false, false, false, false, true},
};

SSceneData SceneFor(const SCase& c)
{
    SSceneData d = MakeScene(c.triangles, c.side, c.fullScreen, c.blended ? 128 : 255);
    d.scene.textured = c.textured;
    d.scene.blended = c.blended;
    d.scene.lit = c.lit;
    d.scene.displayList = c.list;
    d.scene.depthTest = !c.fullScreen;
    return d;
}

void Count(benchmark::State& state, const SCase& c)
{
    state.SetItemsProcessed(int64_t(state.iterations()) * c.triangles);
    if (c.fullScreen)
        state.counters["pixels"] = benchmark::Counter(double(state.iterations()) * 640 * 448 * c.triangles / 2,
                                                      benchmark::Counter::kIsRate);
}

// The benchmark's scene: the lit triangles with a blended textured layer
// over them. Drawn once by the library (left as gl-bench-scene.tga beside
// this program) and, where Mesa is present, by each of its drivers
// (gl-bench-scene-<driver>.tga), to compare picture with picture.
constexpr int32_t kWidth = 640, kHeight = 448;

std::filesystem::path ProgramDirectory()
{
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
}

// Writes a 640 x 448 picture as name beside this program, through the
// library's front buffer.
void WritePicture(const std::vector<uint32_t>& pixels, const std::string& name)
{
    const std::filesystem::path directory = ProgramDirectory();
    SetHostRoot(directory);
    glDisable(GL_SCISSOR_TEST);
    zglDrawImage(pixels.data(), 0, 0, 0, 1.0f);
    zglSwapBuffers();
    if (zglWriteFrontBuffer(("host:" + name).c_str()))
        std::printf("The benchmark's scene: %s\n", (directory / name).c_str());
    else
        std::fprintf(stderr, "could not write %s\n", (directory / name).c_str());
}

std::vector<uint32_t> ZglScenePicture()
{
    SSceneData lit = SceneFor(kCases[7]);
    ZglPrepare(lit.scene);
    ZglDraw(lit.scene);
    SSceneData blended = SceneFor(kCases[5]);
    blended.scene.textured = true;
    ZglPrepare(blended.scene);
    glDrawArrays(GL_TRIANGLES, 0, blended.scene.vertexCount);
    zglSwapBuffers();
    GLsizei width = 0, height = 0;
    const uint32_t* front = zglGetFrontBuffer(&width, &height);
    return std::vector<uint32_t>(front, front + size_t(width) * size_t(height));
}

void WriteScenePicture()
{
    static bool written = false;
    if (written) return;
    written = true;
    WritePicture(ZglScenePicture(), "gl-bench-scene.tga");
}

void RunZgl(benchmark::State& state, const SCase& c)
{
    const SSceneData d = SceneFor(c);
    ZglPrepare(d.scene);
    ZglDraw(d.scene);   // untimed: the first draw sets up what later ones reuse
    for (auto _ : state) {
        ZglDraw(d.scene);
        benchmark::ClobberMemory();
    }
    Count(state, c);
    zglSwapBuffers();
    if (c.lit) WriteScenePicture();
}

#ifdef ZOV_MESA_BASELINE
// The driver's context of the case last run, kept open for the case's next
// repetition: opening a context and compiling the driver's shaders on its
// first draw take a second and more on a loaded machine, longer than the
// draws timed. The next case's opening closes it, on llvmpipe: a case
// timed there starts from a new context, as its rounds do. softpipe's
// context, which takes one to two seconds to open, is kept from case to
// case (its cases run one after another, after all the others), each case
// setting its state anew.
struct SOpenMesaCase {
    const SCase* c = nullptr;
    const char* driver = nullptr;
    std::string renderer;
    std::unique_ptr<SSceneData> data;
};
SOpenMesaCase g_openMesa;

// Whether softpipe's kept context serves a run on driver.
bool KeepsSoftpipe(const char* driver)
{
    return g_openMesa.driver && std::string(g_openMesa.driver) == driver && std::string(driver) == "softpipe";
}

void RunMesa(benchmark::State& state, const SCase& c, const char* driver)
{
    const bool keepContext = KeepsSoftpipe(driver);
    if (g_openMesa.c != &c || !g_openMesa.driver || std::string(g_openMesa.driver) != driver) {
        std::string renderer = g_openMesa.renderer, error;
        g_openMesa = SOpenMesaCase();
        if (!keepContext && !MesaOpen(driver, renderer, error)) {
            state.SkipWithError(("Mesa baseline left out: " + error).c_str());
            MesaClose();
            return;
        }
        auto d = std::make_unique<SSceneData>(SceneFor(c));
        MesaPrepare(d->scene);
        MesaDraw(d->scene);   // untimed: the driver compiles its shaders on the first draw
        g_openMesa = {&c, driver, renderer, std::move(d)};
    }
    const SSceneData& d = *g_openMesa.data;
    for (auto _ : state) MesaDraw(d.scene);
    Count(state, c);
    state.SetLabel(g_openMesa.renderer);
}

// Opens the driver for a run of its own, closing the context kept above;
// softpipe's kept context serves as it is.
bool OpenMesaAlone(const char* driver, std::string& renderer, std::string& error)
{
    const bool keepContext = KeepsSoftpipe(driver);
    renderer = g_openMesa.renderer;
    g_openMesa = SOpenMesaCase();
    return keepContext || MesaOpen(driver, renderer, error);
}
#endif

#ifdef ZOV_MESA_BASELINE
// The library and llvmpipe on the same case in alternating rounds.
void RunRounds(benchmark::State& state, const SCase& c)
{
    constexpr int kRounds = 5;
    std::string renderer, error;
    if (!OpenMesaAlone("llvmpipe", renderer, error)) {
        state.SkipWithError(("Mesa baseline left out: " + error).c_str());
        MesaClose();
        return;
    }
    const SSceneData d = SceneFor(c);
    ZglPrepare(d.scene);
    ZglDraw(d.scene);
    MesaPrepare(d.scene);
    MesaDraw(d.scene);
    SDrawTimes zgl, mesa;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            TimeRound(
                [&] {
                    ZglDraw(d.scene);
                    benchmark::ClobberMemory();
                },
                zgl);
            TimeRound([&] { MesaDraw(d.scene); }, mesa);
        }
    }
    MesaClose();
    zglSwapBuffers();
    state.counters["zgl ms"] = 1e3 * zgl.wall;
    state.counters["zgl cpu ms"] = 1e3 * zgl.cpu;
    state.counters["llvmpipe ms"] = 1e3 * mesa.wall;
    state.counters["llvmpipe cpu ms"] = 1e3 * mesa.cpu;
    state.counters["llvmpipe/zgl wall"] = mesa.wall / zgl.wall;
    state.counters["llvmpipe/zgl cpu"] = mesa.cpu / zgl.cpu;
    state.SetLabel("least of 5 alternating rounds, wall and process CPU time; " + renderer);
}
#endif

#ifdef ZOV_MESA_BASELINE
std::vector<uint32_t> MesaScenePicture(const SSceneData& lit, const SSceneData& blended)
{
    MesaPrepare(lit.scene);
    MesaDraw(lit.scene);
    MesaPrepare(blended.scene);
    MesaDraw(blended.scene, false);
    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
    MesaReadPicture(pixels.data());
    return pixels;
}

// The library's scene against the driver's, counted. Against softpipe, the
// reference, at most 0.1% of the pixels may differ by more than 8 levels in
// a channel: a run over the bound ends in an error.
void CompareScene(benchmark::State& state, const char* driver)
{
    const bool bounded = std::string(driver) == "softpipe";
    std::string renderer, error;
    if (!OpenMesaAlone(driver, renderer, error)) {
        state.SkipWithError(("Mesa baseline left out: " + error).c_str());
        MesaClose();
        return;
    }
    SSceneData lit = SceneFor(kCases[7]);
    SSceneData blended = SceneFor(kCases[5]);
    blended.scene.textured = true;
    std::vector<uint32_t> mesa, zgl;
    for (auto _ : state) {
        mesa = MesaScenePicture(lit, blended);
        zgl = ZglScenePicture();
    }
    MesaClose();
    state.SetLabel(renderer);
    WritePicture(zgl, "gl-bench-scene.tga");
    WritePicture(mesa, std::string("gl-bench-scene-") + driver + ".tga");
    const double total = double(zgl.size());
    const int64_t over8 = PixelsDiffering(zgl, mesa, 8);
    state.counters["over2"] = double(PixelsDiffering(zgl, mesa, 2));
    state.counters["over8"] = double(over8);
    state.counters["over32"] = double(PixelsDiffering(zgl, mesa, 32));
    state.counters["over8%"] = 100.0 * double(over8) / total;
    if (bounded && double(over8) > 0.001 * total)
        state.SkipWithError(("the library's scene and " + std::string(driver) + "'s differ by more than 8 levels in " +
                             std::to_string(over8) + " pixels, over 0.1%")
                                .c_str());
}
#endif

// Each call of a case makes its scene, and on Mesa a context whose first draw
// compiles the driver's shaders (kept for the case's next repetition), which
// takes longer than the draws timed; a
// least running time would call each repetition several times to find its
// count. So each repetition is one call of a fixed count of draws: 20 on the
// library and llvmpipe (a few milliseconds each), and on softpipe, a tenth of
// a second and more a draw and there only as the reference picture's
// driver, one draw in one repetition. Each case runs on the library, on
// llvmpipe and in alternating rounds of both; the cases on softpipe follow
// them all, on one context, then the scene's agreement on softpipe and on
// llvmpipe.
constexpr int kDraws = 20;
const bool g_registered = [] {
    const auto timed = [](benchmark::internal::Benchmark* b, int draws, int repetitions) {
        b->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MeasureProcessCPUTime()
            ->Iterations(draws)
            ->Repetitions(repetitions)
            ->ComputeStatistics("min", MinOf)
            ->ReportAggregatesOnly(true);
    };
    for (const SCase& c : kCases) {
        timed(benchmark::RegisterBenchmark((std::string("GL/") + c.name + "/zgl").c_str(),
                                           [&c](benchmark::State& s) { RunZgl(s, c); }),
              kDraws, 3);
#ifdef ZOV_MESA_BASELINE
        timed(benchmark::RegisterBenchmark((std::string("GL/") + c.name + "/llvmpipe").c_str(),
                                           [&c](benchmark::State& s) { RunMesa(s, c, "llvmpipe"); }),
              kDraws, 3);
        benchmark::RegisterBenchmark((std::string("GL/") + c.name + "/rounds").c_str(),
                                     [&c](benchmark::State& s) { RunRounds(s, c); })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
#endif
    }
#ifdef ZOV_MESA_BASELINE
    for (const SCase& c : kCases)
        timed(benchmark::RegisterBenchmark((std::string("GL/") + c.name + "/softpipe").c_str(),
                                           [&c](benchmark::State& s) { RunMesa(s, c, "softpipe"); }),
              1, 1);
    for (const char* driver : {"softpipe", "llvmpipe"})
        benchmark::RegisterBenchmark((std::string("GL/SceneAgreement/") + driver).c_str(),
                                     [driver](benchmark::State& s) { CompareScene(s, driver); })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
#else
    std::fprintf(stderr, "GL benchmark: the Mesa baseline is left out (no EGL/OpenGL development files at build time)\n");
#endif
    return true;
}();
}  // namespace
