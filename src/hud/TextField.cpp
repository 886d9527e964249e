#include "hud/TextField.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/ClassManager.h"
#include "core/KeptList.h"
#include "core/Log.h"
#include "core/Utilities.h"
#include "engine3d/MeshNode.h"
#include "engine3d/WorldNode.h"
#include "geometry/AbsMesh.h"
#include "hud/AbsGauge.h"
#include "hud/FontManager.h"
#include "hud/TextLayout.h"
#include "media/catalog/CatalogManager.h"
#include "platform/host/ShownText.h"

namespace {

constexpr const char* kFieldX = "x";
constexpr const char* kFieldY = "y";
constexpr const char* kFieldFont = "font";
constexpr const char* kFieldJustification = "justification";
constexpr const char* kFieldColor = "color";
constexpr const char* kFieldOverhang = "overhang";
constexpr const char* kFieldDropShadow = "dropshadow";
constexpr const char* kFieldDropShadowColor = "dropshadowcolor";
constexpr const char* kFieldDropShadowOffset = "dropshadowoffset";
constexpr const char* kFieldTextItem = "textitem";
constexpr const char* kFieldTwoDropShadows = "twodropshadows";
constexpr const char* kFieldDepth = "depth";
constexpr const char* kFieldText = "text";
constexpr const char* kFieldBackgroundModel = "backgroundmodel";

// The value a text is set through, given room as fields are made.
CKeptObject<CValue>& KeptSetText()
{
    thread_local CKeptObject<CValue> kept;
    return kept;
}

constexpr float kShadowDepth = 0.1f;
constexpr float kBackgroundDepth = 0.2f;

const char* CapitalisedJustification(uint8_t justification)
{
    switch (justification) {
    case kJustifyCenter: return "Center";
    case kJustifyRight: return "Right";
    default: return "Left";
    }
}

} // namespace

CTextField::CTextField()
{
    // Fields are made as their page loads; a text first set in play (an
    // objective's) then finds its room, its stored value's node included.
    mPlacedText.reserve(kPlacedTextRoom);
    if (CValue* kept = KeptSetText().IfFree()) kept->GetStringObject().reserve(kPlacedTextRoom);
    PrepareStore(0, kPlacedTextRoom);
    if (msBuiltinNames.empty()) AddBuiltinPropertyNames(msBuiltinNames);
}

CTextField::~CTextField() { ReleaseItems(true, true); }

void CTextField::Cleanup()
{
    ReleaseItems(true, true);
    CScreenWidget::Cleanup();
}

void CTextField::AddBuiltinPropertyNames(CPropertyNameSet& names)
{
    for (const char* name : {kFieldX, kFieldY, kFieldFont, kFieldJustification, kFieldColor, kFieldOverhang,
                             kFieldDropShadow, kFieldDropShadowColor, kFieldDropShadowOffset, kFieldTextItem,
                             kFieldTwoDropShadows})
        names.insert(name);
    CScreenWidget::AddBuiltinPropertyNames(names);
}

CPropertyNameSet& CTextField::GetBuiltinPropertyNames() { return msBuiltinNames; }

void CTextField::ReleaseItems(bool textItem, bool shadows)
{
    CFontManager* fonts = FindFontManager();
    for (uint32_t* handle : {textItem ? &mTextItem : nullptr, shadows ? &mShadow1 : nullptr,
                             shadows ? &mShadow2 : nullptr}) {
        if (!handle || *handle == 0) continue;
        if (fonts) fonts->ReleaseTextItem(*handle);
        *handle = 0;
    }
}

// --- Text ---

void CTextField::SetText(const std::string& text)
{
    // The text goes in a value kept from call to call (texts change in
    // play), or a value of its own while a change it causes sets another.
    CKeptObject<CValue>::CLoan loan(KeptSetText());
    CValue& value = loan.Object();
    value.SetString(text);
    SetProperty(kFieldText, value);
}

std::string CTextField::GetText() { return GetProperty(kFieldText).ToString(); }

void CTextField::SetColor(uint32_t colour)
{
    mColour = colour;
    if (mTextItem == 0) return;
    if (CFontManager* fonts = FindFontManager()) fonts->SetTextItemText(GetText(), mTextItem, colour);
}

void CTextField::SetTextItem(const std::string& name)
{
    NormalizedKeyInto(name, mTextItemName);
    auto* catalogs = FindNamedObject<CCatalogManager>("CatalogMgr");
    // The item's own text is set (the item stays while the field takes it).
    if (const std::string* text = catalogs ? catalogs->FindItemText(mTextItemName) : nullptr)
        SetText(*text);
    else
        Log(kLogWarning, "CTextField: Could not find text for item \"%s\"", host::CShownText(mTextItemName).c_str());
}

void CTextField::OnPropertyChanged(const std::string& name, const CValue&)
{
    if (name != kFieldText) return;
    // A text that changes often (a timer, a count) costs no new items.
    if (!IsHidden() && RemakeItems()) return;
    ReleaseItems(true, true);
    if (IsHidden()) {
        mRebuildPending = 1;
        return;
    }
    RecreateItems();
    UpdateLayout();
}

void CTextField::SetHidden(bool hide)
{
    const bool wasHidden = IsHidden();
    CScreenWidget::SetHidden(hide);
    if (IsHidden() == wasHidden) return;
    CFontManager* fonts = FindFontManager();
    if (!IsHidden()) {
        if (mRebuildPending) {
            mRebuildPending = 0;
            RecreateItems();
        }
        UpdateLayout();
    }
    if (!fonts) return;
    for (uint32_t handle : {mTextItem, mShadow1, mShadow2})
        if (handle != 0) fonts->SetTextItemHidden(handle, IsHidden());
}

// --- Items and layout ---

int32_t CTextField::RecreateItems()
{
    ReleaseItems(true, true);
    CFontManager* fonts = FindFontManager();
    if (!fonts || !ChooseFont(*fonts, mFontKey)) return 1;
    float height = 0.0f, width = 0.0f;
    const int32_t result = fonts->MeasureText(" ", mFontKey, height, width);
    if (result == 0) mLineHeight = height;
    return result;
}

uint32_t CTextField::CreateItem(CFontManager& fonts, const std::string& text, float x, float y, float z,
                                uint32_t colour)
{
    uint32_t handle = 0;
    if (fonts.CreateTextItem(text, mFontKey, CVector3(x, y, z), colour, handle, mPanel) != 0) return 0;
    if (IsHidden()) fonts.SetTextItemHidden(handle, true);
    return handle;
}

bool CTextField::RemakeItems()
{
    CFontManager* fonts = FindFontManager();
    if (!fonts || !mPanelKnown || mTextItem == 0 || (mShadow1 != 0) != (mDropShadow != 0) ||
        (mShadow2 != 0) != (mTwoDropShadows != 0) || !ChooseFont(*fonts, mFontKey))
        return false;
    float height = 0.0f, width = 0.0f;
    if (fonts->MeasureText(" ", mFontKey, height, width) == 0) mLineHeight = height;
    return PlaceItems(true);
}

void CTextField::UpdateLayout() { PlaceItems(false); }

bool CTextField::PlaceItems(bool remake)
{
    CFontManager* fonts = FindFontManager();
    if (!fonts) return false;
    // A field that has not chosen its font yet takes the fallback first.
    if (mFontKey.empty() && RecreateItems() != 0) return false;
    // Copied to the field's own storage (kept from placing to placing): the
    // font calls below may read other properties.
    std::string& text = mPlacedText;
    text.assign(GetProperty(kFieldText).TextInPlace());
    float height = 0.0f, width = 0.0f;
    mTextWidth = fonts->MeasureText(text, mFontKey, height, width) == 0 ? width : 0.0f;
    const float x = JustifiedX(mX, mBoxWidth, mTextWidth, mJustification);
    float y = mY;
    if (mVerticalScale < 1.0f) y -= (1.0f - mVerticalScale) * mBackgroundMaxY;
    const float depth = GetDepth();
    const float offset = mShadowOffset;

    const auto remade = [&](uint32_t& handle, float ix, float iy, float iz, uint32_t colour) {
        return fonts->RemakeTextItem(handle, text, mFontKey, CVector3(ix, iy, iz), colour, mPanel) == 0;
    };
    bool placed = true;
    if (remake) {
        placed = remade(mTextItem, x, y, depth, mColour) &&
                 (!mDropShadow || remade(mShadow1, x + offset, y + offset, depth + kShadowDepth, mShadowColour)) &&
                 (!mTwoDropShadows || remade(mShadow2, x - offset, y - offset, depth + kShadowDepth, mShadowColour));
    } else if (mTextItem != 0) {
        fonts->SetTextItemPosition(mTextItem, CVector3(x, y, depth));
        if (mDropShadow) {
            if (mShadow1 != 0) fonts->SetTextItemPosition(mShadow1, CVector3(x + offset, y + offset, depth + kShadowDepth));
            if (mShadow2 != 0) fonts->SetTextItemPosition(mShadow2, CVector3(x - offset, y - offset, depth + kShadowDepth));
        }
    } else if (mPanelKnown && !text.empty()) {
        mTextItem = CreateItem(*fonts, text, x, y, depth, mColour);
        if (mDropShadow) mShadow1 = CreateItem(*fonts, text, x + offset, y + offset, depth + kShadowDepth, mShadowColour);
        if (mTwoDropShadows)
            mShadow2 = CreateItem(*fonts, text, x - offset, y - offset, depth + kShadowDepth, mShadowColour);
    }

    auto* background = dynamic_cast<CWorldNode*>(GetNode());
    if (!background) return placed;
    // A model without extent in x is not stretched: the stretch would
    // divide by it.
    const float scale = mBackgroundMaxX > 0.0f ? (mTextWidth + 2.0f * mOverhang) / (2.0f * mBackgroundMaxX) : 1.0f;
    const float bx = JustifiedX(mX - mOverhang + scale * mBackgroundMaxX, mBoxWidth, mTextWidth, mJustification);
    const float by = y + 0.5f * mLineHeight;
    background->SetLocalPosition(bx, by, depth + kBackgroundDepth);
    background->SetScale(CVector3(scale, 1.0f, 1.0f), false);
    return placed;
}

// --- Placement ---

void CTextField::SetScale(const CVector3& scale, bool)
{
    if (std::isfinite(scale.y)) mVerticalScale = scale.y;
}

int32_t CTextField::SetPosition(float x, float y)
{
    // Not finite: the items' positions would be no numbers.
    if (!std::isfinite(x) || !std::isfinite(y)) return 2;
    mX = x;
    mY = y;
    UpdateLayout();
    return 0;
}

int32_t CTextField::SetSize(float height, float width)
{
    if (!std::isfinite(height) || !std::isfinite(width)) return 2;
    mBoxHeight = height;
    mBoxWidth = width;
    UpdateLayout();
    return 0;
}

int32_t CTextField::Show(int32_t panel)
{
    mPanel = static_cast<uint32_t>(panel);
    mPanelKnown = 1;
    UpdateLayout();
    return CScreenWidget::Show(panel);
}

void CTextField::ApplyProperties()
{
    const std::string name = GetProperty(kFieldBackgroundModel).ToString();
    if (name.empty()) return;
    CWorldNode* instance = LoadModelNode(name);
    if (!instance) return;
    SetNode(instance);
    mBackgroundMaxX = 0.0f;
    mBackgroundMaxY = 0.0f;
    std::vector<CMeshNode*> meshNodes;
    instance->CollectMeshNodes(meshNodes, true);
    for (CMeshNode* meshNode : meshNodes) {
        CAbsMesh* mesh = meshNode->GetMesh();
        for (uint32_t s = 0; mesh && s < mesh->GetNumSubMeshes(); ++s) {
            CAbsSubMesh* subMesh = mesh->GetSubMesh(s);
            for (uint32_t v = 0; v < subMesh->GetNumActiveVertices(); ++v) {
                const float* p = subMesh->GetVertexPosition(v);
                mBackgroundMaxX = std::max(mBackgroundMaxX, p[0]);
                mBackgroundMaxY = std::max(mBackgroundMaxY, p[1]);
            }
        }
    }
}

// --- Properties ---

uint8_t CTextField::GetBuiltinProperty(const std::string& name, CValue& value)
{
    if (name == kFieldX) value.SetFloat(mX);
    else if (name == kFieldY) value.SetFloat(mY);
    else if (name == kFieldFont) value.SetString(mFontKey);
    else if (name == kFieldTextItem) value.SetString(mTextItemName);
    else if (name == kFieldColor) value.SetULong(mColour);
    else if (name == kFieldOverhang) value.SetFloat(mOverhang);
    else if (name == kFieldJustification) value.SetString(CapitalisedJustification(mJustification));
    else if (name == kFieldDropShadow) value.SetBool(mDropShadow != 0);
    else if (name == kFieldTwoDropShadows) value.SetBool(mTwoDropShadows != 0);
    else if (name == kFieldDropShadowColor) value.SetULong(mShadowColour);
    else if (name == kFieldDropShadowOffset) value.SetFloat(mShadowOffset);
    else return CScreenWidget::GetBuiltinProperty(name, value);
    return kPropertyHandled;
}

uint8_t CTextField::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    if (name == kFieldX || name == kFieldY || name == kFieldOverhang || name == kFieldDropShadowOffset ||
        name == kFieldDepth) {
        // A number that is not finite would reach the items' positions.
        float number = 0.0f;
        if (!CAbsGauge::ReadFiniteFloat(value, number)) return kPropertyRefused;
        if (name == kFieldDepth) return CScreenWidget::SetBuiltinProperty(name, CValue(number));
        if (name == kFieldDropShadowOffset) {
            mShadowOffset = number;
            RecreateItems();
        } else {
            (name == kFieldX ? mX : name == kFieldY ? mY : mOverhang) = number;
        }
        UpdateLayout();
    } else if (name == kFieldFont) {
        if (RegisterFontProperty(value, mFontKey) != 0) return kPropertyRefused;
        if (IsHidden()) {
            mRebuildPending = 1;
        } else {
            RecreateItems();
            UpdateLayout();
        }
    } else if (name == kFieldTextItem) {
        SetTextItem(value.ToString());
    } else if (name == kFieldColor) {
        SetColor(value.AsULong());
    } else if (name == kFieldJustification) {
        uint8_t justification = 0;
        if (!ParseJustification(value, justification)) return kPropertyRefused;
        if (justification != mJustification) {
            mJustification = justification;
            UpdateLayout();
        }
    } else if (name == kFieldDropShadow || name == kFieldTwoDropShadows) {
        (name == kFieldDropShadow ? mDropShadow : mTwoDropShadows) = value.AsBool() ? 1 : 0;
        RecreateItems();
        UpdateLayout();
    } else if (name == kFieldDropShadowColor) {
        mShadowColour = value.AsULong();
        if (CFontManager* fonts = FindFontManager()) {
            const std::string text = GetText();
            for (uint32_t handle : {mShadow1, mShadow2})
                if (handle != 0) fonts->SetTextItemText(text, handle, mShadowColour);
        }
    } else {
        return CScreenWidget::SetBuiltinProperty(name, value);
    }
    return kPropertyHandled;
}

void CTextField::GetBuiltinProperties(CPropertyMap& properties)
{
    for (const char* name : {kFieldX, kFieldY, kFieldFont, kFieldTextItem, kFieldColor, kFieldOverhang,
                             kFieldJustification, kFieldDropShadow, kFieldTwoDropShadows, kFieldDropShadowColor,
                             kFieldDropShadowOffset})
        GetBuiltinProperty(name, properties[name]);
    properties[kFieldDepth] = CValue(GetDepth());
    CScreenWidget::GetBuiltinProperties(properties);
}
