#pragma once
// CTextList shows a short scrolling list of text lines. Lines come in at
// the top or the bottom; past the line limit each addition drops one line
// at the other end. Each line is one text item of the font manager, made by
// the layout while the list is visible. With auto fade on, the list stays
// opaque for the persist time after the last addition, fades out over three
// seconds of real time and may then clear itself. Each added line can play a
// sound through "2DSoundMgr". The HUD page adds its messages at the bottom.
#include <cstdint>
#include <list>
#include <string>

#include "core/PS2Timer.h"
#include "hud/ScreenWidget.h"

class CFontManager;

class CTextList : public CScreenWidget {
public:
    static constexpr uint32_t kClassID = 16034;
    static constexpr uint32_t kDefaultPersistMs = 7500;
    static constexpr float kFadeMs = 3000.0f;
    enum : uint8_t { kPersisting = 1, kFading = 2, kFaded = 3 };
    // The lines kept ready at most (a longer list makes the others as they
    // come), and the characters each has room for.
    static constexpr uint32_t kKeptLines = 32;
    static constexpr size_t kKeptLineChars = 64;

    struct SLine {
        std::string text;
        uint32_t item = 0;  // text item handle; 0 none
    };

    CTextList();
    // Releases every line's item.
    ~CTextList() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CScreenWidget::IsKindOf(classID); }

    // Releases the items before the object is reset for reuse.
    void Cleanup() override;
    // Hides or shows the line items with the list; becoming visible with a
    // rebuild pending rebuilds (the items return at the next layout).
    void SetHidden(bool hide) override;
    int32_t RegisterDispatchMethods() override;
    int32_t UnregisterDispatchMethods() override;
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t AddBuiltinProperty(const std::string& name, const CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetPropertyNames(CPropertyNameSet& names) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;

    bool NeedsUpdate() override { return true; }
    // The fade step, on the list's own real-time stopwatch.
    void Update(float realMs, float gameMs) override;
    // Stores the top line's position and lays out; 0 (2, changing nothing,
    // for a value that is not finite).
    int32_t SetPosition(float x, float y) override;
    // Box height and width (height first); lays out; 0 (2 as SetPosition).
    int32_t SetSize(float height, float width) override;
    // Keeps the panel for new line items; lays nothing out.
    int32_t Show(int32_t panel) override;

    // --- The list's operations ---
    virtual void SetJustification(uint8_t justification);
    // Each line-feed separated part of the text, trimmed, in order.
    virtual void AddTextTop(const std::string& text);
    virtual void AddTextBottom(const std::string& text);
    // Releases every item and forgets every line; the fade state stays.
    virtual void ClearAllLines();
    virtual void LayoutLines();

    // --- Inspection ---
    const std::list<SLine>& GetLines() const { return mLines; }
    uint8_t GetFadeState() const { return mFadeState; }
    float GetLineHeight() const { return mLineHeight; }
    const std::string& GetFontKey() const { return mFontKey; }
    uint32_t GetLineLimit() const { return mLineLimit; }
    bool IsRebuildPending() const { return mRebuildPending != 0; }

private:
    void AddText(const std::string& text, bool top);
    // Spare lines, each with room for a line's text, for a full list and
    // the one line added past it: lines dropped or cleared wait there for
    // the next ones, so the messages of play allocate nothing.
    void KeepLineRoom();
    // Releases the items, chooses the font and measures its line height:
    // 0, or 1 without a font.
    int32_t Rebuild();
    void ReleaseItem(SLine& line, CFontManager* fonts);
    // Every line item at its recorded colour with that alpha.
    void SetItemsAlpha(uint32_t alpha);
    void RestartFade();
    void PlayAddTextSound();

    uint8_t mRebuildPending = 1;
    float mX = 0.0f;
    float mY = 0.0f;
    float mBoxHeight = 0.0f;
    float mBoxWidth = 0.0f;
    uint32_t mLineLimit = 1;
    uint32_t mPersistMs = kDefaultPersistMs;
    float mLineHeight = 0.0f;
    uint32_t mColour = 0xFFFFFFFFu;
    std::string mFontKey;
    std::list<SLine> mLines;
    std::list<SLine> mSpareLines;
    std::string mAddTextSound;
    uint32_t mPanel = 0;
    uint8_t mAutoFade = 0;
    uint8_t mClearOnFade = 1;
    uint8_t mFadeState = kPersisting;
    CPS2Timer mFadeWatch;
    uint8_t mJustification = 1;
};
