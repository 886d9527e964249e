#include "engine3d/PS2OpenGLRenderer.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "core/KeptList.h"
#include "core/Log.h"
#include "core/PlatformStartup.h"
#include "engine3d/LightNode.h"
#include "engine3d/MeshNode.h"
#include "engine3d/Texture.h"
#include "geometry/Material.h"
#include "geometry/SubMesh.h"
#include "gl/GL.h"
#include "gl/GLInit.h"
#include "platform/graphics/FrameBuffer.h"

namespace {

// Overlay items are ordered by their z; the projection keeps every z the
// HUD uses inside the view volume.
constexpr double kOverlayDepth = 1.0e6;
constexpr float kPi = 3.14159265f;

float Channel(uint32_t colour, int shift) { return float((colour >> shift) & 0xFFu) * (1.0f / 255.0f); }

void ColourToFloats(uint32_t colour, float out[4]) {
    for (int k = 0; k < 4; ++k) out[k] = Channel(colour, 8 * k);
}

void Set(GLenum capability, bool on) { on ? glEnable(capability) : glDisable(capability); }

// A CCameraView's world-to-eye matrix (column-major): view x right, view z
// up, view y (depth) along GL's -z.
void ViewMatrix(const CCameraView& view, float out[16]) {
    const CVector3 eye = view.GetEye();
    const CVector3 right = view.rotation.GetRow(0), forward = view.rotation.GetRow(1), up = view.rotation.GetRow(2);
    const CVector3 rows[3] = {right, up, forward * -1.0f};
    for (int row = 0; row < 3; ++row) {
        out[row] = rows[row].x;
        out[4 + row] = rows[row].y;
        out[8 + row] = rows[row].z;
        out[12 + row] = -(rows[row].x * eye.x + rows[row].y * eye.y + rows[row].z * eye.z);
    }
    out[3] = out[7] = out[11] = 0.0f;
    out[15] = 1.0f;
}

// The item's object-to-world matrix: v goes to position + (v * scale) * rotation.
void WorldMatrix(const SDrawItem& item, float out[16]) {
    const float scale[3] = {item.scale.x, item.scale.y, item.scale.z};
    for (int column = 0; column < 3; ++column) {
        const CVector3 axis = item.rotation.GetRow(column) * scale[column];
        out[column * 4] = axis.x;
        out[column * 4 + 1] = axis.y;
        out[column * 4 + 2] = axis.z;
        out[column * 4 + 3] = 0.0f;
    }
    out[12] = item.position.x;
    out[13] = item.position.y;
    out[14] = item.position.z;
    out[15] = 1.0f;
}

// White at the item's opacity, or, for additive passes, grey at that
// intensity (adding black adds nothing, so fading an additive item dims it).
uint32_t ItemColour(uint8_t blend, uint8_t opacity) {
    if (blend == kBlendAdditive) return 0xFF000000u | opacity * 0x010101u;
    return 0x00FFFFFFu | uint32_t(opacity) << 24;
}

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kNoChannel = UINT32_MAX;
// Room for captured lists before the first is made.
constexpr size_t kFirstDisplayLists = 64;

// Component-wise product of two colours.
uint32_t Modulate(uint32_t a, uint32_t b) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= (((a >> shift) & 0xFFu) * ((b >> shift) & 0xFFu) / 255u) << shift;
    return out;
}

bool IndicesInRange(const uint16_t* indices, uint32_t count, uint32_t vertices) {
    for (uint32_t i = 0; i < count; ++i)
        if (indices[i] >= vertices) return false;
    return true;
}

void DisableArrays() {
    static const GLenum kArrays[] = {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_TEXTURE_COORD_ARRAY,
                                     ZGL_POINT_SIZE_ARRAY};
    for (GLenum array : kArrays) glDisableClientState(array);
}

// Whether a sub-mesh that is neither points nor sprites may be drawn from a
// display list: the draw and the room reserved for it ask the same.
bool MayDrawFromList(const CAbsSubMesh& subMesh) {
    return subMesh.IsDisplayListEnabled() && subMesh.GetFlags() == 0;
}

} // namespace

CPS2OpenGLRenderer::~CPS2OpenGLRenderer() { ReleaseAll(); }

int32_t CPS2OpenGLRenderer::Initialize() {
    zglInit();
    return 0;
}

int32_t CPS2OpenGLRenderer::Shutdown() {
    if (mbScreenShotAsked) WriteScreenShotNow();
    ReleaseAll();
    return 0;
}

void CPS2OpenGLRenderer::ReleaseAll() {
    for (auto& [name, copy] : mDeviceTextures) {
        const GLuint glName = name;
        glDeleteTextures(1, &glName);
        copy.texture->SetDeviceData(0, 0, nullptr);
    }
    mDeviceTextures.clear();
    // The sub-meshes may be gone, so their ids cannot be cleared one by one:
    // every id recorded so far reads 0 from now on, since the GL gives the
    // freed ids to the next lists it makes.
    for (const SDisplayList& list : mDisplayLists) glDeleteLists(list.id, 1);
    mDisplayLists.clear();
    CAbsSubMesh::ForgetAllDisplayLists();
    mLightSlots.Clear();
}

int32_t CPS2OpenGLRenderer::SetDisplayMode(const CDisplayMode& mode) {
    if (mode.videoFormat != kVideoNTSC && mode.videoFormat != kVideoPAL) return 1;
    if (mode.width < 1 || mode.height < 1 || mode.width > kMaxSide || mode.height > kMaxSide) return 1;
    if (!zglSetDisplaySize(GLsizei(mode.width), GLsizei(mode.height))) {
        glGetError();
        return 1;
    }
    GetFrameBuffer().SetRefreshRate(mode.videoFormat == kVideoPAL ? 50 : 60);
    mMode = mode;
    return 0;
}

// --- Device textures ---------------------------------------------------------

int32_t CPS2OpenGLRenderer::CreateDeviceTexture(CTexture* texture, uint32_t& bytes) {
    bytes = 0;
    if (!texture) return 1;
    if (texture->GetDeviceOwner() == this && mDeviceTextures.count(texture->GetDeviceHandle())) {
        bytes = texture->GetDeviceBytes();
        return 0;
    }
    if (CRenderer* other = texture->GetDeviceOwner(); other && other != this) other->ReleaseDeviceTexture(texture);
    const uint32_t width = texture->width, height = texture->height;
    const uint8_t depth = texture->depth;
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide || (depth != 8 && depth != 32) ||
        !texture->pixels || (depth == 8 && !texture->palette))
        return 1;

    glGetError();
    GLuint name = 0;
    glGenTextures(1, &name);
    if (name == 0) return 1;
    glBindTexture(GL_TEXTURE_2D, name);
    if (depth == 8) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_COLOR_INDEX8_EXT, GLsizei(width), GLsizei(height), 0, GL_COLOR_INDEX,
                     GL_UNSIGNED_BYTE, texture->pixels);
        zglTexPalette(texture->palette);
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GLsizei(width), GLsizei(height), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     texture->pixels);
    }
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &name);
        return 1;
    }
    bytes = width * height * (depth / 8u);
    texture->SetDeviceData(name, bytes, this);
    mDeviceTextures[name] = {texture, bytes};
    ++(depth == 8 ? mStatistics.uploads8 : mStatistics.uploadsOther);
    return 0;
}

void CPS2OpenGLRenderer::ReleaseDeviceTexture(CTexture* texture) {
    if (!texture || texture->GetDeviceOwner() != this) return;
    const GLuint name = texture->GetDeviceHandle();
    const auto copy = mDeviceTextures.find(name);
    if (copy != mDeviceTextures.end() && copy->second.texture == texture) {
        glDeleteTextures(1, &name);
        mDeviceTextures.erase(copy);
    }
    texture->SetDeviceData(0, 0, nullptr);
}

// --- Frames ------------------------------------------------------------------

void CPS2OpenGLRenderer::ReadOptions() {
    SOptions o;
    const auto stored = [this](const char* name) -> const CValue* {
        const CValue& value = GetProperty(name);
        return value.IsEmpty() ? nullptr : &value;
    };
    if (const CValue* v = stored("fogenable")) o.fogEnable = v->AsBool();
    if (const CValue* v = stored("fogmode")) o.fogMode = v->AsULong();
    if (const CValue* v = stored("fogcolor")) o.fogColour = v->AsULong();
    if (const CValue* v = stored("fogdensity")) o.fogDensity = v->AsFloat();
    if (const CValue* v = stored("fogstart")) o.fogStart = v->AsFloat();
    if (const CValue* v = stored("fogend")) o.fogEnd = v->AsFloat();
    if (const CValue* v = stored("ambient")) o.ambient = v->AsBool();
    if (const CValue* v = stored("ambcolor")) o.ambientColour = v->AsULong();
    if (const CValue* v = stored("bgcolor")) o.background = v->AsULong();
    if (const CValue* v = stored("normalize")) o.normalize = v->AsBool();
    if (const CValue* v = stored("reflexblur")) o.reflexBlur = v->AsFloat();
    if (const CValue* v = stored("reflexzoom")) o.reflexZoom = v->AsFloat();
    mOptions = o;
}

void CPS2OpenGLRenderer::BeginFrame() {
    ReadOptions();
    mbListingThisFrame = mbListingAsked;
    mbListingAsked = false;
    mFrameMeshes.clear();
    mFrameMeshRoom = 0;
    mFrameTextures.clear();
    mFrameListing.clear();

    const CFrameBuffer& frame = GetFrameBuffer();
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, GLsizei(frame.GetWidth()), GLsizei(frame.GetHeight()));
    glClearColor(Channel(mOptions.background, 0), Channel(mOptions.background, 8), Channel(mOptions.background, 16),
                 1.0f);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // Frame-wide state: fog, normals, the light model.
    static const GLint kFogModes[] = {GLint(GL_LINEAR), GLint(GL_EXP), GLint(GL_EXP2)};
    glFogi(GL_FOG_MODE, kFogModes[mOptions.fogMode < 3 ? mOptions.fogMode : 0]);
    float colour[4];
    ColourToFloats(mOptions.fogColour, colour);
    glFogfv(GL_FOG_COLOR, colour);
    glFogf(GL_FOG_DENSITY, std::max(0.0f, mOptions.fogDensity));
    glFogf(GL_FOG_START, mOptions.fogStart);
    glFogf(GL_FOG_END, mOptions.fogEnd);
    Set(GL_NORMALIZE, mOptions.normalize);
    float ambient[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (mOptions.ambient) ColourToFloats(mOptions.ambientColour | 0xFF000000u, ambient);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GLint(GL_MODULATE));
    glFrontFace(GL_CCW);
    glCullFace(GL_BACK);
    glDepthFunc(GL_LEQUAL);
    glGetError();
}

void CPS2OpenGLRenderer::DrawPanel(const CPanelDrawList& list) {
    if (list.width <= 0 || list.height <= 0) return;
    const auto displayHeight = GLint(GetFrameBuffer().GetHeight());
    const GLint bottom = displayHeight - (list.y + list.height);
    glViewport(list.x, bottom, list.width, list.height);
    glScissor(list.x, bottom, list.width, list.height);
    glEnable(GL_SCISSOR_TEST);
    mCurrentPass = -1;
    mbPanelDepthCleared = false;
    // Room for every item the frame's lists can hold, not just this one's:
    // the list's room is the same from frame to frame, so the frame's mesh
    // list grows at the first frames drawn and not as play gets busier.
    mFrameMeshRoom += list.items.capacity();
    if (mFrameMeshes.capacity() < mFrameMeshRoom) mFrameMeshes.reserve(mFrameMeshRoom);
    for (const SDrawItem& item : list.items) {
        if (item.pass != mCurrentPass) SetUpPass(list, item.pass);
        DrawItem(item);
    }
    DisableArrays();
}

void CPS2OpenGLRenderer::EndFrame() {
    if (mOptions.reflexBlur > 0.0f) MixPreviousFrame();
    glDisable(GL_SCISSOR_TEST);
    const CFrameBuffer& frame = GetFrameBuffer();
    glViewport(0, 0, GLsizei(frame.GetWidth()), GLsizei(frame.GetHeight()));
    ++mFrameNumber;
    std::sort(mFrameMeshes.begin(), mFrameMeshes.end());
    mStatistics.meshes = uint32_t(std::unique(mFrameMeshes.begin(), mFrameMeshes.end()) - mFrameMeshes.begin());
    mFrameMeshes.clear();
    mLastStatistics = mStatistics;
    mStatistics = SRenderStatistics{};
    if (mbListingThisFrame) {
        mbListingThisFrame = false;
        Log(kLogInfo, "***Frame %d textures:", int(mFrameNumber));
        uint32_t total = 0;
        for (const SUsedTexture& used : mFrameListing) {
            Log(kLogInfo, "%s (%d bytes)", used.name.c_str(), int(used.bytes));
            total += used.bytes;
        }
        Log(kLogInfo, "Total %d textures, %d bytes", int(mFrameListing.size()), int(total));
    }
    zglSwapBuffers();
    if (mbScreenShotAsked) WriteScreenShotNow();
}

void CPS2OpenGLRenderer::ClearAndSwap(const float (&colour)[4]) {
    const CFrameBuffer& frame = GetFrameBuffer();
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, GLsizei(frame.GetWidth()), GLsizei(frame.GetHeight()));
    glClearColor(colour[0], colour[1], colour[2], colour[3]);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    zglSwapBuffers();
}

void CPS2OpenGLRenderer::WriteScreenShotNow() {
    mbScreenShotAsked = false;
    std::string why;
    if (zglWriteFrontBuffer(kScreenShotName, &why)) {
        Log(kLogInfo, "Wrote out screen shot");
        mScreenShotFailure.clear();
        return;
    }
    // A picture asked for and not written fails the run, which goes on to
    // its end and then exits with this code, however the game ends. The
    // next request that fails the same way (the start-up's and the
    // mission's, into the same host root) is not logged again.
    if (why != mScreenShotFailure) Log(kLogError, "Writing screen shot failed: %s", why.c_str());
    mScreenShotFailure = why;
    StoreExitCode(kExitCodeOutputFailed);
}

void CPS2OpenGLRenderer::MixPreviousFrame() {
    CFrameBuffer& frame = GetFrameBuffer();
    const uint32_t width = frame.GetWidth(), height = frame.GetHeight();
    uint32_t* back = frame.GetBackBuffer();
    const uint32_t* previous = frame.GetFrontBuffer();
    const uint32_t share = uint32_t(std::lround(std::clamp(mOptions.reflexBlur, 0.0f, 1.0f) * 256.0f));
    // The previous frame enlarged about the centre by reflexzoom percent.
    float scale = 1.0f + mOptions.reflexZoom / 100.0f;
    if (!(scale > 0.01f) || !std::isfinite(scale)) scale = 1.0f;
    const float cx = 0.5f * float(width), cy = 0.5f * float(height);
    for (uint32_t y = 0; y < height; ++y) {
        const float fy = cy + (float(y) + 0.5f - cy) / scale;
        const uint32_t sy = uint32_t(std::clamp(fy, 0.0f, float(height - 1)));
        for (uint32_t x = 0; x < width; ++x) {
            const float fx = cx + (float(x) + 0.5f - cx) / scale;
            const uint32_t sx = uint32_t(std::clamp(fx, 0.0f, float(width - 1)));
            const uint32_t now = back[size_t(y) * width + x], old = previous[size_t(sy) * width + sx];
            uint32_t mixed = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const uint32_t a = (now >> shift) & 0xFFu, b = (old >> shift) & 0xFFu;
                mixed |= ((a * (256u - share) + b * share) >> 8) << shift;
            }
            back[size_t(y) * width + x] = mixed;
        }
    }
}

// --- Passes and items --------------------------------------------------------

void CPS2OpenGLRenderer::SetUpPass(const CPanelDrawList& list, uint8_t pass) {
    mCurrentPass = pass;
    const CCameraView* view = pass == kDrawPassInfinite      ? &list.infiniteView
                              : pass == kDrawPassScene       ? &list.view
                              : pass == kDrawPassPanelCamera ? &list.panelCameraView
                                                             : nullptr;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (view) {
        const double right = double(view->nearZ) * view->tanHalfFov;
        const double top = view->aspect > 0.0f ? right / view->aspect : right;
        glFrustum(-right, right, -top, top, view->nearZ, view->farZ);
        ViewMatrix(*view, mView);
    } else {
        glOrtho(0.0, list.width, list.height, 0.0, -kOverlayDepth, kOverlayDepth);
        std::fill(mView, mView + 16, 0.0f);
        mView[0] = mView[5] = mView[10] = mView[15] = 1.0f;
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(mView);
    // Lights are placed through the pass's view.
    if (view) LoadLights();
    else mbLighting = false;
    if (pass == kDrawPassPanelCamera && !mbPanelDepthCleared) {
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        mbPanelDepthCleared = true;
    }
}

void CPS2OpenGLRenderer::LoadLights() {
    mbLighting = mLightSlots.IsLightingEnabled();
    for (int slot = 0; slot < CLightSlots::kNumSlots; ++slot) {
        const GLenum id = GLenum(GL_LIGHT0 + slot);
        CLightNode* light = mLightSlots.GetLight(slot);
        if (!light) {
            glDisable(id);
            continue;
        }
        glEnable(id);
        const float* at = GetNodeWorldPosition(light);
        const CVector3 forward = GetNodeWorldOrientation(light)->GetRow(1);
        float diffuse[4];
        ColourToFloats(light->GetColor(), diffuse);
        const float intensity = std::isfinite(light->GetIntensity()) ? light->GetIntensity() : 0.0f;
        for (int k = 0; k < 3; ++k) diffuse[k] *= intensity;
        diffuse[3] = 1.0f;
        const float none[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        glLightfv(id, GL_DIFFUSE, diffuse);
        glLightfv(id, GL_AMBIENT, none);
        if (light->GetLightType() == kLightDirectional) {
            // GL's directional position points towards the light.
            const float towards[4] = {-forward.x, -forward.y, -forward.z, 0.0f};
            glLightfv(id, GL_POSITION, towards);
            glLightf(id, GL_SPOT_CUTOFF, 180.0f);
            glLightf(id, GL_CONSTANT_ATTENUATION, 1.0f);
            glLightf(id, GL_LINEAR_ATTENUATION, 0.0f);
            glLightf(id, GL_QUADRATIC_ATTENUATION, 0.0f);
            continue;
        }
        const float position[4] = {at[0], at[1], at[2], 1.0f};
        const float direction[3] = {forward.x, forward.y, forward.z};
        glLightfv(id, GL_POSITION, position);
        glLightfv(id, GL_SPOT_DIRECTION, direction);
        // A cut-off of pi or more lights every way (a point light); GL's
        // spots open at most 90 degrees.
        const float degrees = light->GetSpotCutoff() * 180.0f / kPi;
        glLightf(id, GL_SPOT_CUTOFF, !(degrees < 179.9f) ? 180.0f : std::clamp(degrees, 0.0f, 90.0f));
        const float* attenuation = light->GetAttenuation();
        for (int k = 0; k < 3; ++k) {
            const float value = std::isfinite(attenuation[k]) ? std::max(0.0f, attenuation[k]) : 0.0f;
            glLightf(id, GLenum(GL_CONSTANT_ATTENUATION + k), value);
        }
    }
}

void CPS2OpenGLRenderer::CountItem(const SDrawItem& item) {
    const CAbsSubMesh* subMesh = item.subMesh;
    ++mStatistics.subMeshes;
    mStatistics.vertices += subMesh->GetNumActiveVertices();
    if (subMesh->GetPrimitiveType() == kPrimTriangles) mStatistics.triangles += subMesh->GetNumActivePrimitives();
    mFrameMeshes.push_back(item.node);
}

void CPS2OpenGLRenderer::NoteTextureUsed(const CTexture* texture) {
    // A frame binds a few textures: a look along the list beats a hash set
    // that allocates a node for each.
    if (std::find(mFrameTextures.begin(), mFrameTextures.end(), texture) != mFrameTextures.end()) return;
    mFrameTextures.push_back(texture);
    ++(texture->depth == 8 ? mStatistics.textures8 : mStatistics.texturesOther);
    if (mbListingThisFrame)
        mFrameListing.push_back({texture->GetNameText(), texture->width * texture->height * (texture->depth / 8u)});
}

bool CPS2OpenGLRenderer::BindTexture(const CTexture* constTexture, uint8_t wrapS, uint8_t wrapT) {
    // The device copy is the renderer's; the texture only records it.
    auto* texture = const_cast<CTexture*>(constTexture);
    if (texture->GetDeviceOwner() != this) {
        uint32_t bytes = 0;
        if (CreateDeviceTexture(texture, bytes) != 0) return false;
    }
    NoteTextureUsed(texture);
    glBindTexture(GL_TEXTURE_2D, texture->GetDeviceHandle());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapS == 0 ? GLint(GL_REPEAT) : GLint(GL_CLAMP_TO_EDGE));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapT == 0 ? GLint(GL_REPEAT) : GLint(GL_CLAMP_TO_EDGE));
    return true;
}

void CPS2OpenGLRenderer::DrawItem(const SDrawItem& item) {
    CAbsSubMesh* subMesh = item.subMesh;
    if (!subMesh || subMesh->GetNumVertices() == 0) return;
    const SRenderPass* renderPass = item.renderPass;
    const uint32_t flags = item.material ? item.material->GetFlags() : 0;
    const uint8_t kind = subMesh->GetPrimitiveType();
    const bool flat = (item.flags & kDrawItemFlat) != 0;
    const bool overlay = item.pass == kDrawPassOverlay;
    const bool detail = renderPass && renderPass->blend == kBlendDetail;
    uint8_t blend = renderPass ? renderPass->blend : uint8_t(kBlendNone);
    if (blend == kBlendNone && (item.flags & kDrawItemBlended)) blend = kBlendAlpha;

    // A sub-mesh counts once, with its first pass.
    if (!renderPass || !item.material || renderPass == &item.material->GetRenderPasses().front()) CountItem(item);

    float world[16];
    WorldMatrix(item, world);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(mView);
    glMultMatrixf(world);

    // Overlays are built in screen space, facing the viewer whatever their
    // winding.
    Set(GL_CULL_FACE, !(flags & kMaterialTwoSided) && !overlay);
    const bool depthTested =
        !(flags & kMaterialNoDepthTest) && !flat && !overlay && item.pass != kDrawPassInfinite;
    Set(GL_DEPTH_TEST, depthTested);
    glDepthMask(depthTested && blend == kBlendNone ? GL_TRUE : GL_FALSE);
    Set(GL_BLEND, blend != kBlendNone);
    switch (blend) {
    case kBlendAdditive: glBlendFunc(GL_ONE, GL_ONE); break;
    case kBlendAlphaAdditive: glBlendFunc(GL_SRC_ALPHA, GL_ONE); break;
    case kBlendAlpha: glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); break;
    case kBlendDetail: glBlendFunc(GL_DST_COLOR, GL_SRC_COLOR); break;
    default: break;
    }
    const bool points = kind == kPrimPoints || kind == kPrimSprites;
    const bool plainPass = flat || overlay || detail;
    Set(GL_LIGHTING, mbLighting && !plainPass && !points && !(flags & kMaterialUnlit) && subMesh->HasNormals());
    Set(GL_FOG, mOptions.fogEnable && (flags & kMaterialFogged) && !plainPass);

    const uint32_t channel = renderPass ? renderPass->channel : 0;
    bool textured = renderPass && renderPass->texture;
    // Sprites take their texture coordinates from the GL; others need the
    // pass's set.
    if (textured && !points && channel >= subMesh->GetNumTexCoordSets()) textured = false;
    if (textured) textured = BindTexture(renderPass->texture, renderPass->wrapS, renderPass->wrapT);
    Set(GL_TEXTURE_2D, textured);

    // The detail pass multiplies by its texels alone.
    const uint32_t colour = detail ? kWhite : ItemColour(blend, item.opacity);
    DisableArrays();
    if (points) {
        DrawPoints(subMesh, kind, colour);
        return;
    }
    const uint32_t texChannel = textured ? channel : kNoChannel;
    // A list holds the sub-mesh's own colours: items coloured otherwise, and
    // detail passes, are drawn from the arrays.
    if (colour == kWhite && !detail && MayDrawFromList(*subMesh) && DrawFromList(subMesh, kind, texChannel))
        return;
    BindArrays(subMesh, colour, texChannel, !detail);
    DrawPrimitives(subMesh, kind);
    DisableArrays();
}

void CPS2OpenGLRenderer::BindArrays(CAbsSubMesh* subMesh, uint32_t colour, uint32_t channel, bool vertexColours) {
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, subMesh->GetPositions());
    if (subMesh->HasNormals()) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, 0, subMesh->GetNormal(0));
    }
    BindColours(subMesh, colour, vertexColours);
    if (channel != kNoChannel && channel < subMesh->GetNumTexCoordSets()) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 0, subMesh->GetTexCoords(channel));
    }
}

void CPS2OpenGLRenderer::ReserveDrawRoom(std::span<const CAbsSubMesh* const> subMeshes) {
    ZglListRoom lists;
    for (const CAbsSubMesh* subMesh : subMeshes) {
        const uint32_t vertices = subMesh->GetNumVertices();
        const uint8_t kind = subMesh->GetPrimitiveType();
        if (subMesh->HasVertexColors()) MakeListRoom(mScratchColours, vertices);
        if (kind == kPrimPoints && subMesh->GetPointSprite())
            MakeListRoom(mScratchSizes, size_t(std::min(subMesh->GetNumActiveVertices(), vertices)) * 2);
        // What DrawFromList would capture: one draw of every vertex at most,
        // with its normal, one texture-coordinate set and its colour.
        if (kind == kPrimSprites || kind == kPrimPoints || !MayDrawFromList(*subMesh) ||
            subMesh->GetDisplayList() != 0)
            continue;
        ++lists.lists;
        ++lists.draws;
        lists.floats += size_t(vertices) * (4 + (subMesh->HasNormals() ? 3 : 0) +
                                            (subMesh->GetNumTexCoordSets() > 0 ? 2 : 0));
        if (subMesh->HasVertexColors()) lists.colours += vertices;
        lists.indices += size_t(subMesh->GetNumActivePrimitives()) * (kind == kPrimLines ? 2 : 3);
    }
    if (lists.lists == 0) return;
    zglReserveListRoom(&lists);
    MakeListRoom(mDisplayLists, std::max<size_t>(mDisplayLists.size() + lists.lists, kFirstDisplayLists));
}

void CPS2OpenGLRenderer::BindColours(CAbsSubMesh* subMesh, uint32_t colour, bool vertexColours) {
    if (!vertexColours || !subMesh->HasVertexColors()) {
        glColor4ub(GLubyte(colour), GLubyte(colour >> 8), GLubyte(colour >> 16), GLubyte(colour >> 24));
        return;
    }
    // The GL takes a colour array as it stands: the item's colour is
    // applied to a copy.
    const uint32_t* colours = subMesh->GetColors();
    if (colour != kWhite) {
        mScratchColours.resize(subMesh->GetNumVertices());
        for (size_t i = 0; i < mScratchColours.size(); ++i) mScratchColours[i] = Modulate(colours[i], colour);
        colours = mScratchColours.data();
    }
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, colours);
}

bool CPS2OpenGLRenderer::DrawPrimitives(CAbsSubMesh* subMesh, uint8_t kind) {
    const uint32_t perPrimitive = kind == kPrimLines ? 2 : 3;
    const uint64_t count = uint64_t(subMesh->GetNumActivePrimitives()) * perPrimitive;
    // Indices past the index store or the vertices are never followed.
    if (count == 0 || count > subMesh->GetIndexCapacity() || count > uint64_t(INT32_MAX)) return false;
    const uint16_t* indices = subMesh->GetIndices();
    if (!IndicesInRange(indices, uint32_t(count), subMesh->GetNumVertices())) return false;
    glDrawElements(kind == kPrimLines ? GL_LINES : GL_TRIANGLES, GLsizei(count), GL_UNSIGNED_SHORT, indices);
    return true;
}

void CPS2OpenGLRenderer::DrawPoints(CAbsSubMesh* subMesh, uint8_t kind, uint32_t colour) {
    const uint32_t count = std::min(subMesh->GetNumActiveVertices(), subMesh->GetNumVertices());
    if (count == 0) return;
    // Sprites carry their width and height in texture-coordinate set 0.
    if (kind == kPrimSprites && subMesh->GetNumTexCoordSets() == 0) return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, subMesh->GetPositions());
    const CPointSprite* sprite = kind == kPrimPoints ? subMesh->GetPointSprite() : nullptr;
    if (kind == kPrimSprites) {
        glEnableClientState(ZGL_POINT_SIZE_ARRAY);
        zglPointSizePointer(GL_FLOAT, 0, subMesh->GetTexCoords(0));
        BindColours(subMesh, colour, true);
    } else if (sprite) {
        // Points with a sprite record: its size and colour for every point.
        mScratchSizes.assign(size_t(count) * 2, 0.0f);
        for (uint32_t i = 0; i < count; ++i) {
            mScratchSizes[2 * i] = sprite->width * sprite->factor;
            mScratchSizes[2 * i + 1] = sprite->height * sprite->factor;
        }
        glEnableClientState(ZGL_POINT_SIZE_ARRAY);
        zglPointSizePointer(GL_FLOAT, 0, mScratchSizes.data());
        const uint32_t c = Modulate(sprite->colour, colour);
        glColor4ub(GLubyte(c), GLubyte(c >> 8), GLubyte(c >> 16), GLubyte(c >> 24));
    } else {
        BindColours(subMesh, colour, true);
    }
    zglSpriteMode(kind == kPrimSprites || sprite ? GL_TRUE : GL_FALSE);
    glPointSize(1.0f);
    glDrawArrays(GL_POINTS, 0, GLsizei(count));
    zglSpriteMode(GL_FALSE);
    DisableArrays();
}

bool CPS2OpenGLRenderer::DrawFromList(CAbsSubMesh* subMesh, uint8_t kind, uint32_t channel) {
    const auto place = [this, subMesh] {
        return std::lower_bound(mDisplayLists.begin(), mDisplayLists.end(), subMesh,
                                [](const SDisplayList& list, const CAbsSubMesh* key) {
                                    return std::less<const CAbsSubMesh*>()(list.subMesh, key);
                                });
    };
    const auto known = place();
    if (known != mDisplayLists.end() && known->subMesh == subMesh) {
        if (subMesh->GetDisplayList() == known->id) {
            // A list holds one texture-coordinate set.
            if (channel != kNoChannel && channel != known->channel) return false;
            glCallList(known->id);
            return true;
        }
        // Dropped (or a sub-mesh now at a freed one's address): captured again.
        glDeleteLists(known->id, 1);
        mDisplayLists.erase(known);
    }
    const uint32_t captured = channel != kNoChannel ? channel : subMesh->GetNumTexCoordSets() > 0 ? 0 : kNoChannel;
    glGetError();
    const GLuint id = glGenLists(1);
    if (id == 0) return false;
    glNewList(id, GL_COMPILE);
    BindArrays(subMesh, kWhite, captured, true);
    const bool drawn = DrawPrimitives(subMesh, kind);
    glEndList();
    DisableArrays();
    if (!drawn || glGetError() != GL_NO_ERROR) {
        glDeleteLists(id, 1);
        return false;
    }
    MakeListRoom(mDisplayLists, std::max<size_t>(mDisplayLists.size() + 1, kFirstDisplayLists));
    mDisplayLists.insert(place(), {subMesh, id, captured});
    subMesh->SetDisplayList(id);
    glCallList(id);
    return true;
}
