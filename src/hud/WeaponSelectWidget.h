#pragma once
// CWeaponSelectWidget shows one state icon per secondary weapon group of the
// player's craft ("active" selected, "inactive" selectable, "hidden" not
// selectable) and lets scripts pick the selected group. Selecting plays the
// "select" and "unselect" animations of the objects named after the icons
// ("<icon>\select"), the page's "selectitem" sound, and tells the craft.
// The icons are made by the widget when it joins its page ("numstates" of
// them, each laid out from its "iconinfo<N>" entry); the database owns the
// ones it took as the widget's children, the widget the others.
#include <cstdint>
#include <string>
#include <vector>

#include "hud/ScreenWidget.h"

class CCraft;
class CStateIcon;

class CWeaponSelectWidget : public CScreenWidget {
public:
    static constexpr uint32_t kClassID = 16191;
    static constexpr uint8_t kNoSelection = 255;

    struct IconEntry {
        CStateIcon* mpIcon = nullptr;
        float mfOffsetX = 0.0f;  // viewport units
        float mfOffsetY = 0.0f;
        bool taken = false;  // the database owns it as the widget's child
    };

    CWeaponSelectWidget();
    // Destroys the icons the database did not take.
    ~CWeaponSelectWidget() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CScreenWidget::IsKindOf(classID); }

    // Hands every icon the database does not know yet to it, as a child.
    void OnAddedToDatabase() override;
    // "Select" and "AcceptingInput".
    int32_t RegisterDispatchMethods() override;
    int32_t UnregisterDispatchMethods() override;

    // --- Properties: "xpos", "ypos" (640 x 448 units), "selectable" (read
    // back only while it is at most the icon count), "numstates" (set only) ---
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;

    // The icons are laid out in viewport units already.
    using CScreenWidget::SetScale;
    void SetScale(const CVector3&, bool) override {}
    // Every icon at the position plus its offset; 0, 2 for a point that is
    // no finite number.
    int32_t SetPosition(float x, float y) override;
    // Builds the icons from "numstates" and the "iconinfo" entries.
    void ApplyProperties() override;
    int32_t Show(int32_t panel) override;
    void Hide(int32_t panel) override;

    // The craft's "maxselectablesecondary" (low 8 bits) below the icon
    // count overrides the selectable count; 0 clears the craft's selection.
    void SetCraft(CCraft* craft);
    // 0 done or nothing to do; 1 beyond the icons or while the craft's
    // power host is charging.
    int32_t SelectIcon(uint32_t index);
    // The script method "Select": the low 8 bits of the index; a
    // non-selectable one plays "unselectableitem".
    void RequestSelect(uint32_t index);
    void SetAcceptingInput(bool accepting) { mbAcceptingInput = accepting ? 1 : 0; }

    // --- Inspection ---
    const std::vector<IconEntry>& GetIcons() const { return mIcons; }
    uint8_t GetSelected() const { return mbSelected; }
    uint8_t GetSelectableCount() const { return mbSelectableCount; }
    uint8_t GetIconCount() const { return mbIconCount; }
    bool IsAcceptingInput() const { return mbAcceptingInput != 0; }
    CCraft* GetCraft() const { return mpCraft; }

    // Defined with the folder's registrations.
    static CStaticNameSet msBuiltinNames;

private:
    // Plays the animation on the object "<icon name>\<animation>" when it
    // is an actor.
    void Animate(const CStateIcon& icon, const char* animation);
    void PlayItem(const char* property);

    std::vector<IconEntry> mIcons;
    uint8_t mbSelectableCount = 0;
    uint8_t mbIconCount = 0;
    uint8_t mbSelected = kNoSelection;
    float mfX = 0.0f;
    float mfY = 0.0f;
    CCraft* mpCraft = nullptr;
    uint8_t mbAcceptingInput = 1;
};
