#pragma once
// CTextField draws one line of text: the stored property "text" in a
// registered font at a position, colour and justification, optionally with
// one or two drop shadows and a background model stretched behind it. Its
// text items are made by the layout once Show has given it a panel. Text
// changes made while it is hidden are applied when it is shown again.
// SetText is the common entry point of pages, scripts and other widgets.
#include <cstdint>
#include <string>

#include "hud/ScreenWidget.h"

class CFontManager;

class CTextField : public CScreenWidget {
public:
    static constexpr uint32_t kClassID = 16068;

    CTextField();
    // Releases the text and shadow items.
    ~CTextField() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CScreenWidget::IsKindOf(classID); }

    void Cleanup() override;
    // Hides the items with the field; shown again, it first makes them anew
    // when a rebuild is pending and lays out.
    void SetHidden(bool hide) override;
    // "text" only: the items are made again (at once when visible). No
    // attribute change is sent for a text field's properties.
    void OnPropertyChanged(const std::string& name, const CValue& value) override;
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;
    static void AddBuiltinPropertyNames(CPropertyNameSet& names);

    // Keeps the vertical component (the background's lift) when finite;
    // nothing else.
    using CSGGameObject::SetScale;
    void SetScale(const CVector3& scale, bool recursive) override;
    // Stores and lays out; 0 (2, changing nothing, for a value that is not
    // finite).
    int32_t SetPosition(float x, float y) override;
    // Box height and width (height first); lays out; 0 (2 as SetPosition).
    int32_t SetSize(float height, float width) override;
    // Loads the background model ("backgroundmodel").
    void ApplyProperties() override;
    // Keeps the panel, lays out (which makes the items), then shows.
    int32_t Show(int32_t panel) override;

    // --- The field's operations ---
    void SetText(const std::string& text);
    std::string GetText();
    // Rebuilds the text item in the colour (shadows keep theirs).
    void SetColor(uint32_t colour);
    uint32_t GetColor() const { return mColour; }
    // Stores the catalog item name, trimmed and lower-cased, and shows the
    // item's text; an item "CatalogMgr" does not know leaves the text as it
    // is, with a warning.
    void SetTextItem(const std::string& name);
    // Releases the items, chooses the font and measures its line height:
    // the measure's result (1 without a font).
    int32_t RecreateItems();
    void UpdateLayout();

    // --- Inspection ---
    uint32_t GetTextItemHandle() const { return mTextItem; }
    uint32_t GetShadowItem(int which) const { return which == 1 ? mShadow1 : mShadow2; }
    const std::string& GetFontKey() const { return mFontKey; }
    float GetTextWidth() const { return mTextWidth; }
    float GetBackgroundMaxX() const { return mBackgroundMaxX; }
    float GetBackgroundMaxY() const { return mBackgroundMaxY; }
    bool IsRebuildPending() const { return mRebuildPending != 0; }

    // Defined with the folder's registrations.
    static CStaticNameSet msBuiltinNames;

private:
    void ReleaseItems(bool textItem, bool shadows);
    // Creates an item of the current text at the position; 0 when it
    // cannot be made.
    uint32_t CreateItem(CFontManager& fonts, const std::string& text, float x, float y, float z, uint32_t colour);
    // A new text for the items that show: each remade in its own storage as
    // the release and creation of a text change would make it (the font
    // chosen and measured as RecreateItems does). False when the items are
    // not all there or one cannot be remade: then they are made anew.
    bool RemakeItems();
    // UpdateLayout; with remake, the items there are remade at their places
    // rather than moved (false when one cannot be).
    bool PlaceItems(bool remake);

    uint8_t mRebuildPending = 1;
    uint8_t mPanelKnown = 0;
    float mX = 0.0f;
    float mY = 0.0f;
    float mBoxWidth = 0.0f;
    float mBoxHeight = 0.0f;
    float mLineHeight = 0.0f;
    float mTextWidth = 0.0f;
    float mVerticalScale = 1.0f;
    uint32_t mColour = 0xFFFFFFFFu;
    std::string mFontKey;
    uint32_t mTextItem = 0;
    uint32_t mPanel = 0;
    uint8_t mJustification = 1;
    float mBackgroundMaxX = 0.0f;
    float mBackgroundMaxY = 0.0f;
    float mOverhang = 0.0f;
    uint8_t mDropShadow = 0;
    uint8_t mTwoDropShadows = 0;
    uint32_t mShadowColour = 0xFF000000u;
    float mShadowOffset = 1.0f;
    uint32_t mShadow1 = 0;
    uint32_t mShadow2 = 0;
    std::string mTextItemName;
    // The text as last placed (its storage kept), with room from the start
    // for a line of the HUD.
    static constexpr size_t kPlacedTextRoom = 64;
    std::string mPlacedText;
};
