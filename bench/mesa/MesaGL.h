#pragma once
// Mesa's OpenGL entry points, fetched through EGL once MesaOpen has made a
// context (MesaBaseline.h). The benchmarks link the project's GL library,
// whose functions carry the same names, so Mesa is only ever called through
// this table. The types are OpenGL's, declared here under a namespace of
// their own so that no OpenGL header is needed (and none clashes with the
// library's gl/GL.h).
#include <cstdint>

namespace mesa {
using GLenum = unsigned int;
using GLbitfield = unsigned int;
using GLboolean = unsigned char;
using GLint = int;
using GLsizei = int;
using GLuint = unsigned int;
using GLubyte = unsigned char;
using GLfloat = float;
using GLdouble = double;

#define MESA_GL_FUNCTIONS(X)                                                                              \
    X(void, Viewport, (GLint, GLint, GLsizei, GLsizei))                                                   \
    X(void, Scissor, (GLint, GLint, GLsizei, GLsizei))                                                    \
    X(void, Clear, (GLbitfield))                                                                          \
    X(void, ClearColor, (GLfloat, GLfloat, GLfloat, GLfloat))                                             \
    X(void, Enable, (GLenum))                                                                             \
    X(void, Disable, (GLenum))                                                                            \
    X(void, DepthFunc, (GLenum))                                                                          \
    X(void, DepthMask, (GLboolean))                                                                       \
    X(void, BlendFunc, (GLenum, GLenum))                                                                  \
    X(void, CullFace, (GLenum))                                                                           \
    X(void, FrontFace, (GLenum))                                                                          \
    X(void, Color4ub, (GLubyte, GLubyte, GLubyte, GLubyte))                                               \
    X(void, Color4f, (GLfloat, GLfloat, GLfloat, GLfloat))                                                \
    X(void, MatrixMode, (GLenum))                                                                         \
    X(void, LoadIdentity, ())                                                                             \
    X(void, LoadMatrixf, (const GLfloat*))                                                                \
    X(void, MultMatrixf, (const GLfloat*))                                                                \
    X(void, PushMatrix, ())                                                                               \
    X(void, PopMatrix, ())                                                                                \
    X(void, Ortho, (GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble))                          \
    X(void, Frustum, (GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble))                        \
    X(void, EnableClientState, (GLenum))                                                                  \
    X(void, DisableClientState, (GLenum))                                                                 \
    X(void, VertexPointer, (GLint, GLenum, GLsizei, const void*))                                         \
    X(void, ColorPointer, (GLint, GLenum, GLsizei, const void*))                                          \
    X(void, TexCoordPointer, (GLint, GLenum, GLsizei, const void*))                                       \
    X(void, NormalPointer, (GLenum, GLsizei, const void*))                                                \
    X(void, PointSize, (GLfloat))                                                                         \
    X(void, DrawArrays, (GLenum, GLint, GLsizei))                                                         \
    X(void, DrawElements, (GLenum, GLsizei, GLenum, const void*))                                         \
    X(void, GenTextures, (GLsizei, GLuint*))                                                              \
    X(void, DeleteTextures, (GLsizei, const GLuint*))                                                     \
    X(void, BindTexture, (GLenum, GLuint))                                                                \
    X(void, TexImage2D, (GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*))     \
    X(void, TexParameteri, (GLenum, GLenum, GLint))                                                       \
    X(void, TexEnvi, (GLenum, GLenum, GLint))                                                             \
    X(void, Lightfv, (GLenum, GLenum, const GLfloat*))                                                    \
    X(void, Lightf, (GLenum, GLenum, GLfloat))                                                            \
    X(void, LightModelfv, (GLenum, const GLfloat*))                                                       \
    X(void, Fogi, (GLenum, GLint))                                                                        \
    X(void, Fogf, (GLenum, GLfloat))                                                                      \
    X(void, Fogfv, (GLenum, const GLfloat*))                                                              \
    X(GLuint, GenLists, (GLsizei))                                                                        \
    X(void, NewList, (GLuint, GLenum))                                                                    \
    X(void, EndList, ())                                                                                  \
    X(void, CallList, (GLuint))                                                                           \
    X(void, DeleteLists, (GLuint, GLsizei))                                                               \
    X(void, Finish, ())                                                                                   \
    X(void, ReadPixels, (GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*))                          \
    X(const GLubyte*, GetString, (GLenum))                                                                \
    X(void, GenFramebuffers, (GLsizei, GLuint*))                                                          \
    X(void, BindFramebuffer, (GLenum, GLuint))                                                            \
    X(void, GenRenderbuffers, (GLsizei, GLuint*))                                                         \
    X(void, BindRenderbuffer, (GLenum, GLuint))                                                           \
    X(void, RenderbufferStorage, (GLenum, GLenum, GLsizei, GLsizei))                                      \
    X(void, FramebufferRenderbuffer, (GLenum, GLenum, GLenum, GLuint))                                    \
    X(GLenum, CheckFramebufferStatus, (GLenum))

#define MESA_DECLARE(ret, name, args) ret(*name) args = nullptr;
struct SFunctions {
    MESA_GL_FUNCTIONS(MESA_DECLARE)
};
#undef MESA_DECLARE
}  // namespace mesa

// The entry points of the context MesaOpen made last (all null before).
const mesa::SFunctions& MesaGL();
