#pragma once
// A square grid of quads, centred on the object at the height "level": a
// sheet of water with a base texture over the whole grid and a detail
// texture repeated every "tilesize" units. It either follows the viewing
// camera in x and y ("track": an endless plane whose detail stays fixed to
// the world) or scrolls its base texture ("scroll"); the two exclude each
// other. "additive" draws it additively, "fade" sets its vertex alpha (grey
// level when additive) while tracking or scrolling. Properties set before
// the mesh exists take effect when it is built. The surface holds one
// reference on each texture it names, given back when replaced or when it
// goes.
#include <cstdint>
#include <string>

#include "weapons/Surface.h"

class CAbsSubMesh;
class CMaterial;
class CTexture;

class CPlanerSurface : public CSurface {
public:
    static constexpr uint32_t kClassID = 16188;
    static constexpr int32_t kMaxGrid = 128;

    CPlanerSurface();
    ~CPlanerSurface() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CSurface::IsKindOf(classID); }

    void Cleanup() override;
    // The grid, its place at the level, then the collision rule.
    void RebuildMesh() override;
    // As the base, and a change of one mode goes on: additive rebuilds the
    // material, track or scroll on turns the other off, off rebuilds.
    bool SetFlag(uint32_t mask, bool on) override;
    // Scrolls the base texture when scrolling. True.
    bool Update(float ms) override;
    // Before a viewport is drawn, while tracking: the grid moves under the
    // camera and the detail texture stays with the world.
    void OnPanelDraw(CPanelDrawEvent& event, CPanelDrawSource* source) override;
    // The grid and its place again, then the collision task is told.
    void Refresh() override;
    void AddBuiltinPropertyNames(CPropertyNameSet& names) override;

    // "size" and "tilesize" of 0 or less answer 2; a scroll rate that is
    // not finite answers 2.
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;

    // The grid, the material and the vertices. Nothing before the mesh exists.
    void BuildMesh();
    // The given material (a new one when none) set up from the flags and
    // the textures; the one to use.
    CMaterial* BuildMaterial(CMaterial* material);
    // False when the name finds no texture (the surface then has none).
    bool SetTexture(const std::string& name);
    bool SetDetailTexture(const std::string& name);

    // Quads along each side for the size and tile size.
    static int32_t GridSize(int32_t size, int32_t tileSize);
    uint32_t GetFadeColour() const;

    CAbsSubMesh* GetSubMesh() const { return mpSubMesh; }
    CTexture* GetTexture() const { return mpTexture; }
    CTexture* GetDetailTexture() const { return mpDetailTexture; }
    int32_t GetSize() const { return mSize; }
    int32_t GetTileSize() const { return mTileSize; }
    int32_t GetLevel() const { return mLevel; }
    float GetScrollOffsetU() const { return mfScrollOffsetU; }
    float GetScrollOffsetV() const { return mfScrollOffsetV; }

private:
    bool SetTextureOf(CTexture*& slot, const std::string& name);
    void ReleaseTextures();
    void PlaceAtLevel();
    // Texture-coordinate set `set` of every quad as (u +- 4, v +- 4) and
    // colour C on every vertex.
    void WriteQuads(uint32_t set, float u, float v);

    CAbsSubMesh* mpSubMesh = nullptr;
    CTexture* mpTexture = nullptr;
    CTexture* mpDetailTexture = nullptr;
    int32_t mSize = 1024;
    int32_t mTileSize = 1024;
    int32_t mLevel = 0;
    float mfScrollRateU = 0.0f;
    float mfScrollRateV = 0.0f;
    float mfScrollOffsetU = 0.0f;
    float mfScrollOffsetV = 0.0f;
    uint32_t mFade = 255;

    static CStaticNameSet msBuiltinNames;
};
