#include "hud/CreditsPage.h"

#include <cmath>

#include "core/ClassManager.h"
#include "core/Log.h"
#include "god/AbsGameObjectDB.h"
#include "hud/CreditsInfo.h"
#include "hud/TextField.h"
#include "platform/host/ShownText.h"
#include "storage/ResourceManager.h"

namespace {
constexpr const char* kMethods[] = {"Start", "Stop", "MoveToBeginning", "MoveToEnd", "MoveToNextPage",
                                    "MoveToPrevPage"};

template <void (CCreditsPage::*Operation)()>
int32_t CreditsMethod(CImplementsDispatchMethods* object, const CValueList&)
{
    if (auto* page = dynamic_cast<CCreditsPage*>(object)) (page->*Operation)();
    return 0;
}

constexpr uint32_t kAlphaMask = 0xFF000000u;
}  // namespace

CCreditsPage::CCreditsPage() = default;

CCreditsPage::~CCreditsPage()
{
    if (!mpCredits) return;
    CResource* resource = mpCredits;
    if (CResourceManager* resources = ResourceManager()) resources->ReleaseResource(resource);
    mpCredits = nullptr;
}

CResourceManager* CCreditsPage::ResourceManager()
{
    return FindNamedObject<CResourceManager>("ResMgr");
}

int32_t CCreditsPage::RegisterDispatchMethods()
{
    RegisterMethod(kMethods[0], &CreditsMethod<&CCreditsPage::Start>);
    RegisterMethod(kMethods[1], &CreditsMethod<&CCreditsPage::Stop>);
    RegisterMethod(kMethods[2], &CreditsMethod<&CCreditsPage::Start>);
    RegisterMethod(kMethods[3], &CreditsMethod<&CCreditsPage::MoveToEnd>);
    RegisterMethod(kMethods[4], &CreditsMethod<&CCreditsPage::MoveToNextPage>);
    RegisterMethod(kMethods[5], &CreditsMethod<&CCreditsPage::MoveToPrevPage>);
    return CPage::RegisterDispatchMethods();
}

int32_t CCreditsPage::UnregisterDispatchMethods()
{
    for (const char* method : kMethods) UnregisterMethod(method);
    return CPage::UnregisterDispatchMethods();
}

float CCreditsPage::FadeSetting(const char* name, float defaultSeconds)
{
    const CValue& value = GetProperty(name);
    const float seconds = value.IsEmpty() ? defaultSeconds : value.AsFloat();
    return (std::isfinite(seconds) ? seconds : defaultSeconds) * 1000.0f;
}

void CCreditsPage::LoadGeometry()
{
    CPage::LoadGeometry();
    std::string resourceName = GetProperty("CreditsResource").ToString();
    if (resourceName.empty()) resourceName = "brennvale.credits";
    if (const CValue& value = GetProperty("TitleFont"); !value.IsEmpty()) mTitleFont = value.ToString();
    if (const CValue& value = GetProperty("Font"); !value.IsEmpty()) mFont = value.ToString();
    if (const CValue& value = GetProperty("TitleColor"); !value.IsEmpty()) mTitleColour = value.AsULong();
    if (const CValue& value = GetProperty("Color"); !value.IsEmpty()) mColour = value.AsULong();
    mFadeInMs = FadeSetting("FadeUpDuration", kDefaultFadeUp);
    mFadeOutMs = FadeSetting("FadeDownDuration", kDefaultFadeDown);

    CResourceManager* resources = ResourceManager();
    CResource* resource = nullptr;
    if (mpCredits) {
        resource = mpCredits;
        if (resources) resources->ReleaseResource(resource);
        mpCredits = nullptr;
        resource = nullptr;
    }
    const int32_t result = resources ? resources->GetResource(resourceName, resource, nullptr, nullptr) : 1;
    if (result == 0 && resource && resource->GetResTypeID() == CCreditsInfo::kResTypeID) {
        mpCredits = static_cast<CCreditsInfo*>(resource);
    } else {
        if (result == 0 && resource) resources->ReleaseResource(resource);
        Log(kLogError, "CCreditsPage: Could not retrieve credits resource \"%s\"",
            host::CShownText(resourceName).c_str());
        return;
    }

    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    for (uint32_t i = 0; i < kNumLines; ++i) {
        const std::string name = GetFullName() + "\\line" + std::to_string(i + 1);
        CGameObject* object = database ? database->FindObjectByName(name) : nullptr;
        mLineFields[i] = dynamic_cast<CTextField*>(object);
        if (!mLineFields[i])
            Log(kLogWarning, "CCreditsPage: Could not retrieve child text field widget \"%s\"",
                host::CShownText(name).c_str());
        else
            mLineFields[i]->SetText("");
    }
}

void CCreditsPage::OnWidgetRemoved(CScreenWidget* widget)
{
    for (CTextField*& field : mLineFields)
        if (field && static_cast<CScreenWidget*>(field) == widget) field = nullptr;
}

void CCreditsPage::ClearLines()
{
    for (CTextField* field : mLineFields)
        if (field) field->SetText("");
    mFadeState = kSteady;
}

void CCreditsPage::ShowCreditsPage(CPageInfo* page)
{
    ClearLines();
    const uint32_t count = page->GetLineCount();
    for (uint32_t i = 0; i < count && i < kNumLines; ++i) {
        CTextField* field = mLineFields[i];
        if (!field) continue;
        uint32_t flags = 0;
        const std::string line = page->GetLine(i, flags);
        const bool title = (flags & CPageInfo::kTitleLine) != 0;
        field->SetProperty("font", CValue(title ? mTitleFont : mFont));
        uint32_t& colour = title ? mTitleColour : mColour;
        colour &= ~kAlphaMask;
        field->SetColor(colour);
        field->SetText(line);
    }
    mFadeState = kFadingIn;
}

void CCreditsPage::MoveToPage(uint32_t index)
{
    CPageInfo* page = mpCredits ? mpCredits->GetPage(index) : nullptr;
    if (page) {
        ShowCreditsPage(page);
        mStopwatch.Reset();
        mStopwatch.Start();
        mHoldMs = page->GetDuration() * 1000.0f;
    } else {
        ClearLines();
        mStopwatch.Reset();
        mRunning = 0;
    }
}

void CCreditsPage::Start()
{
    mPageIndex = 0;
    MoveToPage(0);
    const bool hasPage = mpCredits && mpCredits->GetPage(0);
    if (hasPage && !mRunning) {
        mRunning = 1;
        CCreditsEvent event;
        event.ucKind = CCreditsEvent::kStarted;
        CCreditsSource::SendEvent(event);
    }
}

void CCreditsPage::End()
{
    mPageIndex = 0;
    ClearLines();
    mStopwatch.Reset();
    mHoldMs = 0.0f;
    mRunning = 0;
    CCreditsEvent event;
    event.ucKind = CCreditsEvent::kEnded;
    CCreditsSource::SendEvent(event);
}

void CCreditsPage::Stop()
{
    if (mRunning) End();
}

void CCreditsPage::MoveToNextPage()
{
    if (!mRunning) return;
    if (!mpCredits || mPageIndex + 1 >= mpCredits->GetPageCount()) {
        End();
        return;
    }
    MoveToPage(++mPageIndex);
}

void CCreditsPage::MoveToPrevPage()
{
    if (!mRunning) return;
    if (mPageIndex == 0) {
        End();
        return;
    }
    MoveToPage(--mPageIndex);
}

void CCreditsPage::MoveToEnd()
{
    if (!mRunning) return;
    const uint32_t count = mpCredits ? mpCredits->GetPageCount() : 0;
    mPageIndex = count ? count - 1 : 0;
    MoveToPage(mPageIndex);
}

void CCreditsPage::ApplyFade()
{
    const float elapsed = mStopwatch.GetElapsedMsFloat();
    uint32_t alpha = 0;
    if (mFadeState == kFadingIn) {
        // A fade of no length (or less) is done at once.
        alpha = mFadeInMs <= 0.0f || elapsed > mFadeInMs ? 255u
                                                         : static_cast<uint32_t>(255.0f * elapsed / mFadeInMs);
    } else if (mFadeState == kFadingOut) {
        alpha = mFadeOutMs <= 0.0f || elapsed > mFadeOutMs
                    ? 0u
                    : static_cast<uint32_t>(255.0f * (1.0f - elapsed / mFadeOutMs));
    } else {
        return;
    }
    if (alpha > 255u) alpha = 255u;
    for (CTextField* field : mLineFields)
        if (field) field->SetColor((field->GetColor() & ~kAlphaMask) | alpha << 24);
}

void CCreditsPage::UpdateWidgets(float realMs, float gameMs)
{
    if (mRunning) {
        const float elapsed = mStopwatch.GetElapsedMsFloat();
        switch (mFadeState) {
        case kSteady:
            if (elapsed > mHoldMs) {
                mStopwatch.Reset();
                mStopwatch.Start();
                mFadeState = kFadingOut;
            }
            break;
        case kFadingOut:
            ApplyFade();
            if (elapsed > mFadeOutMs) MoveToNextPage();
            break;
        case kFadingIn:
            ApplyFade();
            if (elapsed > mFadeInMs) mFadeState = kSteady;
            break;
        default:
            break;
        }
    }
    CPage::UpdateWidgets(realMs, gameMs);
}
