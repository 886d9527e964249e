#pragma once
// What the explosion controller needs of the HUD to flash a player's
// screen: a full-screen quad of a colour put on a HUD page, and its colour
// changed while the flash rises and falls. The page manager ("PageMgr")
// answers it; the controller reaches the HUD only through this, so it
// depends on nothing above its own folder.
#include <cstddef>
#include <cstdint>

class CGameObject;

class CScreenFlashHost {
public:
    // A new full-screen quad of the colour, named by its Net ID, added to
    // the page of that ID; null when there is no such page or the page
    // does not take it (the quad is then destroyed).
    virtual CGameObject* AddFlashQuad(int32_t pageID, uint32_t colour) = 0;
    // The colour of a quad AddFlashQuad made.
    virtual void SetFlashColour(CGameObject* quad, uint32_t colour) = 0;
    // Quads made ahead (as a mission loads) until count wait for
    // AddFlashQuad, which takes them before it makes any; the same
    // quads, ids and names as made in play.
    virtual void PrepareFlashQuads(size_t count) = 0;
    // The quads made ahead go (as a mission ends).
    virtual void ReleaseFlashQuads() = 0;

protected:
    ~CScreenFlashHost() = default;
};
