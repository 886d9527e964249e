// Texture objects: names, images (32-bit or 8-bit through a palette),
// wrapping, filtering and the texture environment.
#include <algorithm>
#include <cstring>
#include <new>

#include "gl/GLContext.h"

namespace {
// More names than any scene holds; a larger request is a fault of the caller.
constexpr GLsizei kMaxNamesPerCall = 65536;
constexpr GLsizei kMaxTextureSide = 4096;

SGLTexture* Texture(GLuint name)
{
    auto& textures = GetGLContext().textures;
    return name < textures.size() ? textures[name].get() : nullptr;
}

SGLTexture* Bound()
{
    return Texture(GetGLContext().boundTexture);
}
}  // namespace

const SGLTexture* BoundTexture()
{
    const SGLTexture* texture = Bound();
    return texture && texture->width ? texture : nullptr;
}

void glGenTextures(GLsizei count, GLuint* names)
{
    if (count < 0 || count > kMaxNamesPerCall || (count > 0 && !names)) return SetGLError(GL_INVALID_VALUE);
    auto& textures = GetGLContext().textures;
    try {
        if (textures.empty()) textures.emplace_back();   // name 0 is never a texture
        GLuint next = 1;
        for (GLsizei i = 0; i < count; ++i) {
            while (next < textures.size() && textures[next]) ++next;
            auto texture = std::make_unique<SGLTexture>();
            if (next == textures.size()) textures.push_back(std::move(texture));
            else textures[next] = std::move(texture);
            names[i] = next;
        }
    } catch (const std::bad_alloc&) {
        SetGLError(GL_OUT_OF_MEMORY);
    }
}

void glDeleteTextures(GLsizei count, const GLuint* names)
{
    if (count < 0 || (count > 0 && !names)) return SetGLError(GL_INVALID_VALUE);
    SGLContext& gl = GetGLContext();
    for (GLsizei i = 0; i < count; ++i) {
        SGLTexture* texture = Texture(names[i]);
        if (!texture) continue;   // unused names are skipped, as OpenGL does
        gl.textures[names[i]].reset();
        if (gl.boundTexture == names[i]) gl.boundTexture = 0;
    }
}

void glBindTexture(GLenum target, GLuint name)
{
    if (target != GL_TEXTURE_2D) return SetGLError(GL_INVALID_ENUM);
    if (name != 0 && !Texture(name)) return SetGLError(GL_INVALID_VALUE);
    SGLContext& gl = GetGLContext();
    gl.boundTexture = name;
    ++gl.statistics.textureBinds;
}

void glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border,
                  GLenum format, GLenum type, const GLvoid* pixels)
{
    if (target != GL_TEXTURE_2D || type != GL_UNSIGNED_BYTE) return SetGLError(GL_INVALID_ENUM);
    const bool indexed = format == GL_COLOR_INDEX;
    if (format != GL_RGBA && !indexed) return SetGLError(GL_INVALID_ENUM);
    const bool internalIndexed = internalFormat == GLint(GL_COLOR_INDEX8_EXT) || internalFormat == GLint(GL_COLOR_INDEX);
    if (internalFormat != GLint(GL_RGBA) && internalFormat != 4 && !internalIndexed) return SetGLError(GL_INVALID_ENUM);
    if (internalIndexed != indexed) return SetGLError(GL_INVALID_OPERATION);
    if (level != 0 || border != 0 || width < 1 || height < 1 || width > kMaxTextureSide || height > kMaxTextureSide ||
        !pixels)
        return SetGLError(GL_INVALID_VALUE);
    SGLTexture* texture = Bound();
    if (!texture) return SetGLError(GL_INVALID_OPERATION);
    const size_t count = size_t(width) * height;
    try {
        if (indexed) {
            const auto* bytes = static_cast<const uint8_t*>(pixels);
            texture->indices.assign(bytes, bytes + count);
            texture->texels.clear();
        } else {
            const auto* words = static_cast<const uint32_t*>(pixels);
            texture->texels.assign(words, words + count);
            texture->indices.clear();
        }
    } catch (const std::bad_alloc&) {
        texture->texels.clear();
        texture->indices.clear();
        texture->width = texture->height = 0;
        return SetGLError(GL_OUT_OF_MEMORY);
    }
    texture->indexed = indexed;
    texture->width = uint32_t(width);
    texture->height = uint32_t(height);
    ZglStatistics& statistics = GetGLContext().statistics;
    ++(indexed ? statistics.uploads8 : statistics.uploadsOther);
    statistics.bytesUploaded += uint32_t(count * (indexed ? 1 : 4));
}

void zglTexPalette(const GLuint* palette)
{
    if (!palette) return SetGLError(GL_INVALID_VALUE);
    SGLTexture* texture = Bound();
    if (!texture) return SetGLError(GL_INVALID_OPERATION);
    std::memcpy(texture->palette, palette, sizeof texture->palette);
}

void glTexParameteri(GLenum target, GLenum parameter, GLint value)
{
    if (target != GL_TEXTURE_2D) return SetGLError(GL_INVALID_ENUM);
    SGLTexture* texture = Bound();
    switch (parameter) {
    case GL_TEXTURE_WRAP_S:
    case GL_TEXTURE_WRAP_T: {
        if (value != GLint(GL_REPEAT) && value != GLint(GL_CLAMP) && value != GLint(GL_CLAMP_TO_EDGE))
            return SetGLError(GL_INVALID_ENUM);
        if (!texture) return SetGLError(GL_INVALID_OPERATION);
        (parameter == GL_TEXTURE_WRAP_S ? texture->repeatS : texture->repeatT) = value == GLint(GL_REPEAT);
        break;
    }
    case GL_TEXTURE_MIN_FILTER:
    case GL_TEXTURE_MAG_FILTER:
        if (value != GLint(GL_NEAREST) && value != GLint(GL_LINEAR)) return SetGLError(GL_INVALID_ENUM);
        if (!texture) return SetGLError(GL_INVALID_OPERATION);
        (parameter == GL_TEXTURE_MIN_FILTER ? texture->minLinear : texture->magLinear) = value == GLint(GL_LINEAR);
        break;
    default: SetGLError(GL_INVALID_ENUM);
    }
}

void glTexEnvi(GLenum target, GLenum parameter, GLint value)
{
    if (target != GL_TEXTURE_ENV || parameter != GL_TEXTURE_ENV_MODE) return SetGLError(GL_INVALID_ENUM);
    if (value != GLint(GL_MODULATE) && value != GLint(GL_REPLACE)) return SetGLError(GL_INVALID_ENUM);
    GetGLContext().textureMode = GLenum(value);
}
