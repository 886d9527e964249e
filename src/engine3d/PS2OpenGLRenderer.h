#pragma once
// The platform renderer: draws the engine's panel draw lists through the GL
// library onto the software frame buffer. It turns each item's material pass
// into GL state, keeps the device copies of textures and the display lists
// it captured for static sub-meshes (both given back at Shutdown), reads the
// lights from its eight slots every frame and its options ("ropt") from its
// properties at the start of every frame. Screen shots and texture listings
// are asked for between frames and served by the next frame the renderer
// finishes (a screen shot still waiting at Shutdown is written then).
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine3d/PanelDrawList.h"
#include "engine3d/Renderer.h"

class CAbsSubMesh;

class CPS2OpenGLRenderer : public CRenderer {
public:
    static constexpr uint32_t kClassID = 12002;
    // Screen shots go to this one name under the host root.
    static constexpr const char* kScreenShotName = "host:screen.tga";
    // Sides beyond this are refused by SetDisplayMode and CreateDeviceTexture.
    static constexpr uint32_t kMaxSide = 4096;

    CPS2OpenGLRenderer() = default;
    // Gives back what Shutdown would.
    ~CPS2OpenGLRenderer() override;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CRenderer::IsKindOf(classID); }

    // Starts the GL library; 0.
    int32_t Initialize() override;
    // Writes a screen shot still asked for, then gives back the device
    // textures, the display lists and the light slots; 0.
    int32_t Shutdown() override;

    // Video format 0 (NTSC, 60 Hz) or 1 (PAL, 50 Hz) and 1..kMaxSide pixels
    // a side that the frame buffers can be resized to: 0, the mode kept.
    // Anything else: 1, and the display stays as it was.
    int32_t SetDisplayMode(const CDisplayMode& mode) override;
    void ReleaseDisplay() override {}
    const CDisplayMode& GetDisplayMode() const override { return mMode; }

    void WriteScreenShot() override { mbScreenShotAsked = true; }
    void ListFrameTextures() override { mbListingAsked = true; }
    SRenderStatistics GetStatistics() const override { return mLastStatistics; }

    // 0 with width x height x depth / 8 bytes; 1 for a texture the device
    // cannot take (no pixels, no palette for 8 bits, a depth other than 8
    // or 32, a side outside 1..kMaxSide). A texture that has its copy
    // answers its size again.
    int32_t CreateDeviceTexture(CTexture* texture, uint32_t& bytes) override;
    // Only a copy this renderer made is given back.
    void ReleaseDeviceTexture(CTexture* texture) override;
    // The scratch arrays take room for the largest sub-mesh's colours
    // (drawn with an opacity) and points' sizes (points with a sprite
    // record); the GL's list store, and the table of lists, room for the
    // lists of those not yet listed that may be drawn from one.
    void ReserveDrawRoom(std::span<const CAbsSubMesh* const> subMeshes) override;

    // Clears the display with "bgcolor" and the depth buffer.
    void BeginFrame() override;
    void DrawPanel(const CPanelDrawList& list) override;
    // Mixes in the previous frame ("reflexblur"), keeps the statistics,
    // logs the texture listing when one was asked for, shows the frame and
    // then writes a screen shot asked for. Leaves the scissor test off.
    void EndFrame() override;
    void ClearAndSwap(const float (&colour)[4]) override;

    uint32_t GetFrameNumber() const { return mFrameNumber; }
    uint32_t CountDeviceTextures() const { return static_cast<uint32_t>(mDeviceTextures.size()); }
    uint32_t CountDisplayLists() const { return static_cast<uint32_t>(mDisplayLists.size()); }

private:
    // The options, read from the properties once a frame.
    struct SOptions {
        bool fogEnable = false;
        uint32_t fogMode = 0; // 0 linear, 1 exp, 2 exp2
        uint32_t fogColour = 0xFF000000u;
        float fogDensity = 1.0f, fogStart = 0.0f, fogEnd = 1.0f;
        bool ambient = false;
        uint32_t ambientColour = 0xFF000000u;
        uint32_t background = 0xFF000000u;
        bool normalize = false;
        float reflexBlur = 0.0f;
        float reflexZoom = 0.0f;
    };
    struct SDeviceTexture {
        CTexture* texture;
        uint32_t bytes;
    };
    // A captured list, the sub-mesh it was captured from and the
    // texture-coordinate set it holds.
    struct SDisplayList {
        const CAbsSubMesh* subMesh;
        uint32_t id;
        uint32_t channel;
    };
    struct SUsedTexture {
        std::string name;
        uint32_t bytes;
    };

    void ReadOptions();
    void WriteScreenShotNow();
    void ReleaseAll();
    void SetUpPass(const CPanelDrawList& list, uint8_t pass);
    void LoadLights();
    void DrawItem(const SDrawItem& item);
    // Binds the pass's texture (making its device copy); false to draw
    // untextured.
    bool BindTexture(const CTexture* texture, uint8_t wrapS, uint8_t wrapT);
    void NoteTextureUsed(const CTexture* texture);
    // Replays or captures the sub-mesh's display list (holding the given
    // texture-coordinate set, or any for an untextured pass); false when
    // the item must be drawn from its arrays.
    bool DrawFromList(CAbsSubMesh* subMesh, uint8_t kind, uint32_t channel);
    // Points the GL's arrays at the sub-mesh: positions, normals, colours
    // (the vertices' own when asked and present, times colour) and one
    // texture-coordinate set (none for UINT32_MAX).
    void BindArrays(CAbsSubMesh* subMesh, uint32_t colour, uint32_t channel, bool vertexColours);
    void BindColours(CAbsSubMesh* subMesh, uint32_t colour, bool vertexColours);
    // Triangles or lines through the indices; false (nothing drawn) when
    // an index lies past the index store or the vertices.
    bool DrawPrimitives(CAbsSubMesh* subMesh, uint8_t kind);
    // Points (with the sub-mesh's sprite record) and sprites.
    void DrawPoints(CAbsSubMesh* subMesh, uint8_t kind, uint32_t colour);
    void CountItem(const SDrawItem& item);
    void MixPreviousFrame();

    CDisplayMode mMode;
    SOptions mOptions;
    bool mbScreenShotAsked = false;
    // Why the last screen shot that failed failed, as it was logged: a run
    // asks for several, and the same failure is said once.
    std::string mScreenShotFailure;
    bool mbListingAsked = false;
    bool mbListingThisFrame = false;
    uint32_t mFrameNumber = 0;

    SRenderStatistics mStatistics; // the frame being drawn
    SRenderStatistics mLastStatistics;
    // The frame's drawn nodes (repeats included, counted once at the frame's
    // end) and textures in first use; kept from frame to frame so that a
    // steady frame allocates nothing for them.
    std::vector<const void*> mFrameMeshes;
    size_t mFrameMeshRoom = 0;  // the items of the lists drawn so far this frame could fill
    std::vector<const CTexture*> mFrameTextures;
    std::vector<SUsedTexture> mFrameListing;

    std::unordered_map<uint32_t, SDeviceTexture> mDeviceTextures; // by GL name
    // In the order of their sub-meshes' addresses; the room is kept, so
    // that capturing a list for a sub-mesh drawn for the first time takes
    // nothing from the heap once the room has grown.
    std::vector<SDisplayList> mDisplayLists;

    // Per panel: the pass being drawn and whether the panel camera's depth
    // was cleared.
    int mCurrentPass = -1;
    bool mbPanelDepthCleared = false;
    bool mbLighting = false;
    float mView[16] = {};

    // Scratch arrays for colours with opacity and sprite sizes.
    std::vector<uint32_t> mScratchColours;
    std::vector<float> mScratchSizes;
};
