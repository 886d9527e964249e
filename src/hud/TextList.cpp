#include "hud/TextList.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "core/ClassManager.h"
#include "core/Utilities.h"
#include "core/ValueList.h"
#include "hud/AbsGauge.h"
#include "hud/FontManager.h"
#include "hud/TextLayout.h"
#include "media/sound/Sound.h"
#include "media/sound/SoundManager.h"
#include "storage/ResourceManager.h"

namespace {

constexpr const char* kListX = "x";
constexpr const char* kListY = "y";
constexpr const char* kListNumLines = "numlines";
constexpr const char* kListPersistTime = "persisttime";
constexpr const char* kListFont = "font";
constexpr const char* kListJustification = "justification";
constexpr const char* kListAutoFade = "autofade";
constexpr const char* kListClearOnFade = "clearonfade";
constexpr const char* kListAddTextSound = "addtextsound";
constexpr const char* kListDepth = "depth";
// The nine the list answers itself; "depth" is the widget's.
constexpr const char* kListOwnNames[] = {kListX, kListY, kListNumLines, kListPersistTime, kListFont, kListJustification,
                                     kListAutoFade, kListClearOnFade, kListAddTextSound};

int32_t AddTextMethod(CImplementsDispatchMethods* object, const CValueList& args, bool top)
{
    if (args.GetCount() != 1) return 1;
    auto* list = dynamic_cast<CTextList*>(object);
    if (!list) return 1;
    if (top) list->AddTextTop(args.GetAt(0).ToString());
    else list->AddTextBottom(args.GetAt(0).ToString());
    return 0;
}
int32_t AddTextTopMethod(CImplementsDispatchMethods* object, const CValueList& args)
{
    return AddTextMethod(object, args, true);
}
int32_t AddTextBottomMethod(CImplementsDispatchMethods* object, const CValueList& args)
{
    return AddTextMethod(object, args, false);
}
int32_t ClearAllLinesMethod(CImplementsDispatchMethods* object, const CValueList&)
{
    auto* list = dynamic_cast<CTextList*>(object);
    if (!list) return 1;
    list->ClearAllLines();
    return 0;
}

} // namespace

CTextList::CTextList() { KeepLineRoom(); }

CTextList::~CTextList() { CTextList::ClearAllLines(); }

void CTextList::Cleanup()
{
    ClearAllLines();
    CScreenWidget::Cleanup();
}

void CTextList::ReleaseItem(SLine& line, CFontManager* fonts)
{
    if (line.item != 0 && fonts) fonts->ReleaseTextItem(line.item);
    line.item = 0;
}

void CTextList::SetHidden(bool hide)
{
    const bool wasHidden = IsHidden();
    CScreenWidget::SetHidden(hide);
    if (IsHidden() == wasHidden) return;
    if (CFontManager* fonts = FindFontManager()) {
        for (SLine& line : mLines)
            if (line.item != 0) fonts->SetTextItemHidden(line.item, IsHidden());
    }
    if (!IsHidden() && mRebuildPending) {
        mRebuildPending = 0;
        Rebuild();
    }
}

int32_t CTextList::RegisterDispatchMethods()
{
    RegisterMethod("AddTextTop", &AddTextTopMethod);
    RegisterMethod("AddTextBottom", &AddTextBottomMethod);
    RegisterMethod("ClearAllLines", &ClearAllLinesMethod);
    return CScreenWidget::RegisterDispatchMethods();
}

int32_t CTextList::UnregisterDispatchMethods()
{
    UnregisterMethod("AddTextTop");
    UnregisterMethod("AddTextBottom");
    UnregisterMethod("ClearAllLines");
    return CScreenWidget::UnregisterDispatchMethods();
}

// --- Properties ---

uint8_t CTextList::GetBuiltinProperty(const std::string& name, CValue& value)
{
    if (name == kListX) value.SetFloat(mX);
    else if (name == kListY) value.SetFloat(mY);
    else if (name == kListNumLines) value.SetULong(mLineLimit);
    else if (name == kListPersistTime) value.SetULong(mPersistMs);
    else if (name == kListFont) value.SetString(mFontKey);
    else if (name == kListJustification) value.SetString(JustificationWord(mJustification));
    else if (name == kListAutoFade) value.SetBool(mAutoFade != 0);
    else if (name == kListClearOnFade) value.SetBool(mClearOnFade != 0);
    else if (name == kListAddTextSound) value.SetString(mAddTextSound);
    else return CScreenWidget::GetBuiltinProperty(name, value);
    return kPropertyHandled;
}

uint8_t CTextList::AddBuiltinProperty(const std::string& name, const CValue& value)
{
    for (const char* own : kListOwnNames)
        if (name == own) return kPropertyRefused;
    return CScreenWidget::AddBuiltinProperty(name, value);
}

uint8_t CTextList::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    if (name == kListX || name == kListY || name == kListDepth) {
        // A position that is no finite number would reach the items.
        float number = 0.0f;
        if (!CAbsGauge::ReadFiniteFloat(value, number)) return kPropertyRefused;
        if (name == kListDepth) return CScreenWidget::SetBuiltinProperty(name, CValue(number));
        (name == kListX ? mX : mY) = number;
        LayoutLines();
    } else if (name == kListNumLines || name == kListFont) {
        if (name == kListFont) {
            if (RegisterFontProperty(value, mFontKey) != 0) return kPropertyRefused;
        } else {
            mLineLimit = value.AsULong();
            KeepLineRoom();
        }
        if (IsHidden()) mRebuildPending = 1;
        else Rebuild();
    } else if (name == kListPersistTime) {
        mPersistMs = value.AsULong();
        if (mAutoFade) RestartFade();
    } else if (name == kListJustification) {
        uint8_t justification = 0;
        if (!ParseJustification(value, justification)) return kPropertyRefused;
        SetJustification(justification);
    } else if (name == kListAutoFade) {
        const uint8_t on = value.AsBool() ? 1 : 0;
        if (on == mAutoFade) return kPropertyHandled;
        mAutoFade = on;
        if (on) RestartFade();
    } else if (name == kListClearOnFade) {
        const uint8_t on = value.AsBool() ? 1 : 0;
        if (on == mClearOnFade) return kPropertyHandled;
        mClearOnFade = on;
        if (on && mFadeState == kFaded) ClearAllLines();
    } else if (name == kListAddTextSound) {
        mAddTextSound = value.ToString();
    } else {
        return CScreenWidget::SetBuiltinProperty(name, value);
    }
    return kPropertyHandled;
}

void CTextList::GetPropertyNames(CPropertyNameSet& names)
{
    for (const char* own : kListOwnNames) names.insert(own);
    CScreenWidget::GetPropertyNames(names);
}

void CTextList::GetBuiltinProperties(CPropertyMap& properties)
{
    for (const char* name : kListOwnNames) GetBuiltinProperty(name, properties[name]);
    properties[kListDepth] = CValue(GetDepth());
    CScreenWidget::GetBuiltinProperties(properties);
}

// --- Placement ---

int32_t CTextList::SetPosition(float x, float y)
{
    // Not finite: the items' positions would be no numbers.
    if (!std::isfinite(x) || !std::isfinite(y)) return 2;
    mX = x;
    mY = y;
    LayoutLines();
    return 0;
}

int32_t CTextList::SetSize(float height, float width)
{
    if (!std::isfinite(height) || !std::isfinite(width)) return 2;
    mBoxHeight = height;
    mBoxWidth = width;
    LayoutLines();
    return 0;
}

int32_t CTextList::Show(int32_t panel)
{
    mPanel = static_cast<uint32_t>(panel);
    return CScreenWidget::Show(panel);
}

void CTextList::SetJustification(uint8_t justification)
{
    mJustification = justification;
    LayoutLines();
}

// --- Lines ---

int32_t CTextList::Rebuild()
{
    CFontManager* fonts = FindFontManager();
    for (SLine& line : mLines) ReleaseItem(line, fonts);
    if (!fonts || !ChooseFont(*fonts, mFontKey)) return 1;
    float height = 0.0f, width = 0.0f;
    const int32_t result = fonts->MeasureText(" ", mFontKey, height, width);
    if (result == 0) mLineHeight = height;
    return result;
}

void CTextList::LayoutLines()
{
    CFontManager* fonts = FindFontManager();
    if (!fonts) return;
    // A list given neither a font nor a line count has not chosen its font
    // yet: without this its lines could never be made.
    if (mFontKey.empty() && Rebuild() != 0) return;
    uint32_t i = 0;
    for (SLine& line : mLines) {
        float height = 0.0f, width = 0.0f;
        fonts->MeasureText(line.text, mFontKey, height, width);
        const float x = JustifiedX(mX, mBoxWidth, width, mJustification);
        float y = mY + static_cast<float>(i) * mLineHeight;
        if (y != 0.0f) y += 0.25f * mLineHeight;
        y = std::trunc(y);
        const CVector3 at(x, y, GetDepth());
        if (line.item != 0) {
            fonts->SetTextItemPosition(line.item, at);
        } else if (!IsHidden()) {
            uint32_t handle = 0;
            if (fonts->CreateTextItem(line.text, mFontKey, at, mColour, handle, mPanel) == 0) line.item = handle;
        }
        ++i;
    }
}

void CTextList::AddTextTop(const std::string& text) { AddText(text, true); }

void CTextList::AddTextBottom(const std::string& text) { AddText(text, false); }

void CTextList::KeepLineRoom()
{
    const size_t wanted = std::min<size_t>(mLineLimit, kKeptLines) + 1;
    try {
        while (mLines.size() + mSpareLines.size() < wanted) {
            mSpareLines.emplace_back();
            mSpareLines.back().text.reserve(kKeptLineChars);
        }
    } catch (const std::bad_alloc&) {
        // The lines past the room are made as they come.
    }
}

void CTextList::AddText(const std::string& text, bool top)
{
    // Each part between line feeds, trimmed, in a kept line's own storage.
    for (size_t start = 0;;) {
        const size_t end = text.find('\n', start);
        const bool last = end == std::string::npos;
        if (mSpareLines.empty()) {
            try {
                mSpareLines.emplace_back();
            } catch (const std::bad_alloc&) {
                if (last) break;
                start = end + 1;
                continue;
            }
        }
        mLines.splice(top ? mLines.begin() : mLines.end(), mSpareLines, mSpareLines.begin());
        SLine& line = top ? mLines.front() : mLines.back();
        line.text.assign(text, start, last ? std::string::npos : end - start);
        TrimLeft(line.text);
        TrimRight(line.text);
        line.item = 0;
        if (!last) start = end + 1;
        if (mLines.size() > mLineLimit) {
            // One line goes from the other end per line added.
            SLine& far = top ? mLines.back() : mLines.front();
            ReleaseItem(far, FindFontManager());
            mSpareLines.splice(mSpareLines.end(), mLines, top ? std::prev(mLines.end()) : mLines.begin());
        }
        LayoutLines();
        if (mAutoFade) {
            if (mFadeState == kFading || mFadeState == kFaded) SetItemsAlpha(0xFF);
            mFadeWatch.Reset();
            mFadeWatch.Start();
            mFadeState = kPersisting;
        }
        PlayAddTextSound();
        if (last) break;
    }
}

void CTextList::ClearAllLines()
{
    CFontManager* fonts = FindFontManager();
    for (SLine& line : mLines) ReleaseItem(line, fonts);
    mSpareLines.splice(mSpareLines.end(), mLines);
}

void CTextList::PlayAddTextSound()
{
    if (mAddTextSound.empty() || IsHidden()) return;
    CResourceManager* resources = FindNamedObject<CResourceManager>("ResMgr");
    C2DSoundManager* sounds = FindNamedObject<C2DSoundManager>("2DSoundMgr");
    if (!resources) return;
    CResource* resource = nullptr;
    if (resources->GetResource(mAddTextSound, resource, nullptr, nullptr) != 0 || !resource) return;
    if (auto* sound = dynamic_cast<CSound*>(resource); sound && sounds) {
        int32_t playId = 0;
        sounds->PlaySample(sound, playId, 1, 50, 100.0f, 0.0f);
    }
    resources->ReleaseResource(resource);
}

// --- Fading ---

void CTextList::SetItemsAlpha(uint32_t alpha)
{
    CFontManager* fonts = FindFontManager();
    if (!fonts) return;
    for (const SLine& line : mLines) {
        uint32_t colour = 0;
        if (line.item == 0 || fonts->GetTextItemColor(line.item, colour) != 0) continue;
        fonts->SetTextItemColor(line.item, 0, 0, (colour & 0x00FFFFFFu) | (alpha << 24));
    }
}

void CTextList::RestartFade()
{
    if (mFadeState != kPersisting) SetItemsAlpha(0xFF);
    mFadeWatch.Reset();
    mFadeWatch.Start();
    mFadeState = kPersisting;
}

void CTextList::Update(float, float)
{
    if (!mAutoFade) return;
    if (mFadeState == kPersisting) {
        if (mFadeWatch.GetElapsedMs() > static_cast<int64_t>(mPersistMs)) {
            mFadeState = kFading;
            mFadeWatch.Reset();
            mFadeWatch.Start();
        }
    } else if (mFadeState == kFading) {
        const float t = mFadeWatch.GetElapsedMsFloat();
        const uint32_t alpha = t > kFadeMs ? 0 : static_cast<uint32_t>(255.0f * (1.0f - t / kFadeMs));
        SetItemsAlpha(alpha);
        if (t > kFadeMs) {
            mFadeState = kFaded;
            if (mClearOnFade) ClearAllLines();
        }
    }
}
