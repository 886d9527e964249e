#pragma once
// The engine's one service for text on screen ("FontMgr"). It registers
// fonts under keys made of a name, a line count and style letters
// ("arial-11.font"), each holding one reference on its font resource, and
// turns strings into text items: a model node with one mesh node whose mesh
// has a textured quad per character, hung under a panel's overlay root.
// Callers hold only an item's handle (0 is none) and move, colour, hide,
// re-text and release items through it. The manager owns every item and
// font record; released records wait in a pool of up to 100 spares, each
// keeping the node and mesh it was built with for the next item of its font,
// and spares can be built ahead for a font, so that text made in play
// allocates nothing. A
// render change of kind 3 fetches every font again and rebuilds every item
// in place. Fonts registered after a bookmark go when the game returns to
// it. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/BookmarkHost.h"
#include "core/EventSource.h"
#include "core/ZOVObject.h"
#include "engine3d/RenderEvents.h"
#include "geometry/math/Vector3.h"

class CAbsMesh;
class CAbsSubMesh;
class CFontResource;
class CMeshNode;
class CModelNode;

class CFontManager : public CZOVObject, public CBookmarkHost, public CEventSink<CRenderChangeEvent> {
public:
    static constexpr uint32_t kClassID = 15003;
    static constexpr uint32_t kPoolCapacity = 100;
    // The screen height that a font's line count divides.
    static constexpr uint32_t kScreenHeight = 448;
    // Style flags; they only add letters to the key.
    enum : uint32_t { kStyleItalic = 1, kStyleBold = 2, kStyleUnderline = 4 };

    CFontManager();
    // Cleanup first.
    ~CFontManager() override;
    CFontManager(const CFontManager&) = delete;
    CFontManager& operator=(const CFontManager&) = delete;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CZOVObject::IsKindOf(classID); }
    // Releases every item, unregisters every font, deletes the spares.
    void Cleanup() override;

    // The key of a font: the name trimmed and lower-cased, "-" and the style
    // letters (b, i, u) when any flag is set, "-", 448 / lines (4294967295
    // for 0 lines), ".font".
    static std::string BuildFontKey(const std::string& name, uint32_t lines, uint32_t styleFlags);

    // --- Fonts (0 done; 1 not possible; 100 out of memory) ---
    // 1 with key untouched before a renderer exists or for an empty name;
    // else writes the key, then 0 when registered (now or before), 1 when
    // "ResMgr" has no such font (nothing registered).
    int32_t RegisterFont(const std::string& name, uint32_t lines, std::string& key, uint32_t styleFlags);
    // Releases the font's items and resource; 1 when not registered.
    int32_t UnregisterFont(const std::string& key);
    bool IsFontRegistered(const std::string& key) const { return mFonts.count(key) != 0; }
    size_t GetNumFonts() const { return mFonts.size(); }
    // The font most recently loaded or used for a new item (empty at first).
    const std::string& GetCurrentFontKey() const { return mCurrentKey; }
    const std::string& GetDefaultFontKey() const { return mDefaultKey; }
    void SetDefaultFontKey(const std::string& key) { mDefaultKey = key; }

    // --- Text items (positions: x, y in panel pixels, z the depth) ---
    // 1 before a renderer exists, for an empty text or a key not
    // registered (nothing written). Else takes the next serial as the
    // handle, writes it, builds the item: a failure (a character the font
    // lacks, a texture missing) is returned and the handle is not live.
    int32_t CreateTextItem(const std::string& text, const std::string& key, const CVector3& position, uint32_t colour,
                           uint32_t& handle, uint32_t panel);
    // Rebuilds the item for the text and colour where it stands.
    int32_t SetTextItemText(const std::string& text, uint32_t handle, uint32_t colour);
    // What releasing the item and creating one of the text in its place
    // would give (the next serial as its handle, the position rounded to
    // whole units, last among its panel's overlay items), built in the
    // item's own storage. 1 for an empty text, no renderer, or an item not
    // live or not of that font and panel (nothing changed); a failure to
    // build is returned with the handle unchanged and the item to release.
    int32_t RemakeTextItem(uint32_t& handle, const std::string& text, const std::string& key,
                           const CVector3& position, uint32_t colour, uint32_t panel);
    // Unrounded.
    int32_t SetTextItemPosition(uint32_t handle, const CVector3& position);
    int32_t SetTextItemHidden(uint32_t handle, bool hidden);
    // Records the colour and puts it on the glyphs first .. last (0-based;
    // last 0: the text's last character).
    int32_t SetTextItemColor(uint32_t handle, uint32_t first, uint32_t last, uint32_t colour);
    int32_t GetTextItemColor(uint32_t handle, uint32_t& colour) const;
    int32_t ReleaseTextItem(uint32_t handle);
    // 1 before a renderer exists, for an empty text or a key not
    // registered. Characters the font lacks add nothing to the width.
    int32_t MeasureText(const std::string& text, const std::string& key, float& height, float& width) const;

    // --- Spare records ---
    // Tops the pool up to its hundred records (bare records: no node).
    void FillItemPool();
    // Deletes every spare with its node.
    void FreeItemPool();
    // Builds up to count more spares of the font, each with room for a text
    // of glyphs characters, from the bare records and new ones within the
    // pool's hundred: the font's next items take them and are made without
    // allocating. 1 before a renderer exists or for a key not registered,
    // 100 out of memory, else 0 (also when the pool is full).
    int32_t PrepareTextItems(const std::string& key, uint32_t count, uint32_t glyphs);
    size_t GetNumSpareRecords() const { return mPool.size(); }
    // The spares built for the font's items.
    size_t GetNumSpareItems(const std::string& key) const;

    // --- Bookmarks: positions are serials ---
    void GoToBookmark(uint32_t mark) override;
    uint32_t GetBookmarkPosition() override { return mSerial + 1; }

    // Kind 3 records the renderer and reloads everything; other kinds are
    // ignored. True.
    bool HandleEvent(CRenderChangeEvent& event,
                     CEventSource<CEventSink<CRenderChangeEvent>, CRenderChangeEvent>* source) override;
    bool HasRenderer() const { return mbRenderer; }

    // --- Inspection ---
    bool IsItemLive(uint32_t handle) const { return mItems.count(handle) != 0; }
    size_t GetNumItems() const { return mItems.size(); }
    // None for a handle that is not live.
    CModelNode* GetItemNode(uint32_t handle) const;
    CAbsMesh* GetItemMesh(uint32_t handle) const;
    const std::string* GetItemText(uint32_t handle) const;
    float GetItemWidth(uint32_t handle) const;

private:
    struct SFont {
        std::string name;
        uint32_t lines = 0;
        uint32_t styleFlags = 0;
        CFontResource* resource = nullptr;  // one reference
        uint32_t serial = 0;
    };
    struct SItem {
        std::string text;
        SFont* font = nullptr;
        float width = 0.0f;
        CModelNode* node = nullptr;  // one reference
        CMeshNode* meshNode = nullptr;  // the model node's level
        CAbsMesh* mesh = nullptr;    // the mesh node's own
        uint32_t colour = 0;
        uint32_t panel = 0;
    };

    // The item table's own nodes serve as the records, so that a record
    // moves between the table and the pool without allocating.
    using ItemTable = std::unordered_map<uint32_t, std::unique_ptr<SItem>>;
    using ItemRecord = ItemTable::node_type;

    uint32_t NextSerial() { return ++mSerial; }
    // Fetches the font's resource and enters the record under its key (the
    // current key then): 0, or 1 with the record not entered.
    // The record is moved into the table only on success.
    int32_t LoadFontResource(std::unique_ptr<SFont>& font, const std::string& key);
    int32_t BuildTextGeometry(const std::string& text, SFont* font, const CVector3& position, uint32_t colour,
                              uint32_t handle, SItem* existing, uint32_t panel);
    // The item's model node (one reference) with its mesh node, and the
    // font's sub-meshes: 0, or the failure with no node left.
    int32_t MakeItemNode(SItem& item, const CFontResource& font);
    // A record for a new item of the font: a spare built for it, else a
    // bare spare, else any spare (its node goes), else a new record; empty
    // out of memory.
    ItemRecord TakeRecord(const SFont* font);
    ItemRecord NewRecord();
    // Back to the pool: detached from its panel, keeping its node when it
    // has a font and the pool has room; deleted with its node otherwise.
    void ReturnRecord(ItemRecord record);
    static void DropNode(SItem& item);
    void ReserveItemTable() { mItems.reserve(mItems.size() + mPool.size()); }
    // One sub-mesh with a material of its own per font texture: 1 when a
    // texture is missing.
    static int32_t AddFontSubMeshes(CAbsMesh& mesh, const CFontResource& font);
    int32_t Retext(SItem& item, uint32_t handle, const std::string& text, uint32_t colour);
    void ReleaseFontItems(const SFont* font);
    int32_t ReloadAll();

    // Where a build writes into each sub-mesh; kept between builds so a
    // re-text allocates nothing.
    struct SSubMeshCursor {
        uint32_t glyphs = 0;
        uint32_t vertices = 0;
        CAbsSubMesh* subMesh = nullptr;
        float* positions = nullptr;
        uint32_t* colours = nullptr;
        float* texCoords = nullptr;
        uint16_t* indices = nullptr;
    };
    std::vector<SSubMeshCursor> mScratch;

    bool mbRenderer = false;  // the last kind-3 change carried a renderer
    std::unordered_map<std::string, std::unique_ptr<SFont>> mFonts;
    ItemTable mItems;
    std::string mCurrentKey;
    std::string mDefaultKey;
    std::vector<ItemRecord> mPool;
    uint32_t mSerial = 0;
};
