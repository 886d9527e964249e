#pragma once
// The machine's own software OpenGL (Mesa, reached headless through EGL) as
// a baseline for the GL library's benchmark. It is built into the benchmark
// only, never into the program. The scene is described in plain types so
// that this header includes no OpenGL header: the benchmark's own GL calls
// are the library's.
#include <cstdint>
#include <string>

struct SBenchScene {
    const float* positions = nullptr;     // 3 floats a vertex, pixels (y down), eye z
    const uint32_t* colours = nullptr;    // 0xAABBGGRR
    const float* texCoords = nullptr;
    const float* normals = nullptr;
    int32_t vertexCount = 0;              // triangles x 3
    bool textured = false, blended = false, lit = false, depthTest = true, displayList = false;
    const uint32_t* texture = nullptr;    // textureSize x textureSize texels
    int32_t textureSize = 0;
};

// Makes a 640 x 448 off-screen context on the Gallium driver named
// ("llvmpipe", "softpipe"); llvmpipe runs on one thread. False with a reason
// when EGL, the driver or a frame buffer object is not to be had.
bool MesaOpen(const char* driver, std::string& renderer, std::string& error);
// Sets the scene's state, texture and display list.
void MesaPrepare(const SBenchScene& scene);
// Clears (unless asked not to), draws the scene and waits for the driver to
// finish.
void MesaDraw(const SBenchScene& scene, bool clear = true);
// The 640 x 448 picture drawn, 0xAABBGGRR, rows from the top.
void MesaReadPicture(uint32_t* pixels);
void MesaClose();
