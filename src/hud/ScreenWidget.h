#pragma once
// CScreenWidget is the base of everything drawn flat over a screen panel.
// Layout is designed for a virtual screen of 640 x 448 units; a widget put
// on a panel is scaled by (panel width / 640, panel height / 448, 1). Its
// node hangs directly under the panel's overlay root (or, for widgets that
// are not in screen space, the panel's scene root) while it is shown, never
// under its parent object's node. Widgets are game objects: the database or
// their parent owns them; a page only points at them.
#include <cstdint>
#include <string>

#include "engine3d/SGGameObject.h"

class CSGNode;
class CWorldNode;

class CScreenWidget : public CSGGameObject {
public:
    static constexpr uint32_t kClassID = 16033;
    // The design space every page and widget is laid out in.
    static constexpr float kDesignWidth = 640.0f;
    static constexpr float kDesignHeight = 448.0f;

    CScreenWidget();
    ~CScreenWidget() override = default;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CSGGameObject::IsKindOf(classID); }

    // --- The widget's operations ---
    virtual bool NeedsUpdate() { return false; }
    // The frame's real and game milliseconds.
    virtual void Update(float realMs, float gameMs);
    // 2 (not supported) unless the class places itself.
    virtual int32_t SetPosition(float x, float y);
    // Height first; 2 unless the class sizes itself.
    virtual int32_t SetSize(float height, float width);
    virtual int32_t GetRange(float* low, float* high);
    virtual void SetDepth(float depth) { mDepth = depth; }
    // Called once the widget has joined a page.
    virtual void ApplyProperties() {}
    // Attaches the node to the panel's root when not shown yet, and lays the
    // widget out again when it is shown anew or the number of active
    // viewports changed. Answers the recorded viewport count. A panel the
    // engine has no root for (or no engine) attaches nothing and leaves the
    // widget not shown.
    virtual int32_t Show(int32_t panel);
    // Detaches the node from the given panel's root; not shown afterwards.
    virtual void Hide(int32_t panel);
    virtual bool IsScreenSpace() { return true; }

    // --- Properties: "depth" (float) ---
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;
    // "depth", then the game object's names; subclasses call it first.
    static void AddBuiltinPropertyNames(CPropertyNameSet& names);

    // A widget's node never follows its parent object's node: it hangs on a
    // panel while shown. Always allows the move.
    int32_t OnSetParent(CGameObject* newParent) override;

    // --- Helpers for widget classes ---
    // An instance of the model (from "ResMgr") made for this widget, at its
    // own x and y with z 0; null for an empty ID or a model that cannot be
    // had (logged).
    CWorldNode* LoadModelNode(const std::string& modelID);
    // The node's opacity (0..255), optionally for its whole subtree.
    void SetNodeAlpha(uint8_t opacity, uint8_t flag = 0, bool recursive = false);
    // Hides every child object.
    void HideChildObjects();
    // Gives back one reference a widget kept on a node.
    static void ReleaseNodeReference(CSGNode* node);

    // --- Inspection ---
    float GetDepth() const { return mDepth; }
    int32_t GetPanel() const { return mPanel; }
    int32_t GetLayoutViewportCount() const { return mLayoutViewportCount; }
    bool IsShown() const { return mShown != 0; }

    // Defined with the folder's registrations.
    static CStaticNameSet msBuiltinNames;

private:
    float mDepth = 0.0f;
    int32_t mPanel = 0;
    int32_t mLayoutViewportCount = 0;
    uint8_t mShown = 0;
};

// The scale that maps the design space onto a panel of that size.
CVector3 PanelScale(int32_t width, int32_t height);
