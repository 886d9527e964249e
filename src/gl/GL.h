#pragma once
// The GL library's entry points, drawing into the graphics stand-in's frame
// buffer. The state (clear colour, clear depth) is static and the calls never
// allocate, so they also serve the memory manager's halt screens.
#include <cstdint>

using GLfloat = float;
using GLclampf = float;
using GLbitfield = uint32_t;

enum : GLbitfield {
    GL_DEPTH_BUFFER_BIT = 0x00000100,
    GL_COLOR_BUFFER_BIT = 0x00004000,
};

// The colour glClear fills with; components are clamped to 0..1.
void glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha);
// Clears the back buffer to the clear colour and/or the depth buffer to 1.0,
// as the mask's bits ask; other bits are ignored.
void glClear(GLbitfield mask);
// Ends the frame and shows it: the back buffer becomes the front buffer.
void zglSwapBuffers();
