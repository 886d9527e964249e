#pragma once
// Sets the GL library up so that object coordinates are pixels of the
// 640 x 448 display (x right, y down from the top-left corner), object z in
// -1..1 the eye z, with the modelview matrix the identity.
#include "gl/GL.h"

inline void LoadPixelView()
{
    glViewport(0, 0, 640, 448);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 640, 448, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}
