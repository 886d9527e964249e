#include "hud/DebugText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "core/ClassManager.h"
#include "core/Performance.h"
#include "core/PropertySet.h"
#include "core/Utilities.h"
#include "god/AbsGameObjectDB.h"
#include "god/GameObject.h"
#include "hud/FontManager.h"
#include "platform/host/ShownText.h"

namespace {
constexpr const char* kIndent = "   ";
constexpr const char* kGapText = "     ";
}  // namespace

CDebugText::CDebugText()
{
    mWatched.max_load_factor(2.0f);
    if (CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD()) {
        if (database->AddLifecycleSinkForAll(this) == 0) mpDatabase = database;
    }
}

CDebugText::~CDebugText()
{
    Cleanup();
    if (mpDatabase && mpDatabase == CAbsGameObjectDB::GetGOD()) mpDatabase->RemoveLifecycleSink(this);
}

// Looked up again whenever the named objects change rather than kept: the
// application withdraws and deletes the font manager in its own order, and
// a kept pointer would outlive it.
CFontManager* CDebugText::FontManager() const { return mFontManager.Get(); }

int32_t CDebugText::Init()
{
    CFontManager* fonts = FontManager();
    if (!fonts) return 0;
    mFontKey = fonts->GetDefaultFontKey();
    float height = 0.0f;
    float width = 0.0f;
    if (fonts->MeasureText(kGapText, mFontKey, height, width) == 0) {
        mLineStep = height;
        mColumnGap = width;
    }
    return 0;
}

void CDebugText::Cleanup()
{
    if (CFontManager* fonts = FontManager())
        for (SLine& line : mLines) ReleaseItems(*fonts, line);
    mByKey.clear();
    mByName.clear();
    mLines.clear();
}

const CDebugText::SLine* CDebugText::FindLine(const std::string& name) const
{
    auto found = mByKey.find(NormalizedKey(name));
    return found == mByKey.end() ? nullptr : &*found->second;
}

uint32_t CDebugText::GetNameItem(const std::string& name) const
{
    const SLine* line = FindLine(name);
    return line ? line->nameItem : 0;
}

uint32_t CDebugText::GetValueItem(const std::string& name) const
{
    const SLine* line = FindLine(name);
    return line ? line->valueItem : 0;
}

void CDebugText::ReleaseItems(CFontManager& fonts, SLine& line)
{
    if (line.nameItem) fonts.ReleaseTextItem(line.nameItem);
    if (line.valueItem) fonts.ReleaseTextItem(line.valueItem);
    line.nameItem = 0;
    line.valueItem = 0;
}

int32_t CDebugText::AddLine(const std::string& name, const CValue& value)
{
    CFontManager* fonts = FontManager();
    if (!fonts) return 1;
    std::string key = NormalizedKey(name);
    if (mByKey.count(key)) return 1;
    try {
        mLines.push_back(SLine{name, std::move(key), 0, 0});
    } catch (const std::bad_alloc&) {
        return 100;
    }
    auto line = std::prev(mLines.end());
    mByKey.emplace(line->key, line);
    mByName.emplace(line->name, line);
    const CVector3 origin(0.0f, 0.0f, kDepth);
    // A text the font cannot build leaves its item empty; the line stays.
    if (fonts->CreateTextItem(name + ":", mFontKey, origin, kColour, line->nameItem, kPanel) != 0 &&
        !fonts->IsItemLive(line->nameItem))
        line->nameItem = 0;
    if (fonts->CreateTextItem(value.ToString(), mFontKey, origin, kColour, line->valueItem, kPanel) != 0 &&
        !fonts->IsItemLive(line->valueItem))
        line->valueItem = 0;
    Layout(*fonts);
    return 0;
}

int32_t CDebugText::SetLine(const std::string& name, const CValue& value)
{
    CFontManager* fonts = FontManager();
    if (!fonts) return 1;
    LineList::iterator entry;
    if (auto byName = mByName.find(name); byName != mByName.end()) {
        entry = byName->second;
    } else {
        auto found = mByKey.find(NormalizedKey(name));
        if (found == mByKey.end()) return AddLine(name, value);
        entry = found->second;
    }
    SLine& line = *entry;
    if (line.valueItem) {
        fonts->SetTextItemText(value.ToString(), line.valueItem, kColour);
    } else {
        // The value could not be built before: try again where it belongs.
        const CVector3 origin(0.0f, 0.0f, kDepth);
        if (fonts->CreateTextItem(value.ToString(), mFontKey, origin, kColour, line.valueItem, kPanel) != 0 &&
            !fonts->IsItemLive(line.valueItem))
            line.valueItem = 0;
        if (line.valueItem) Layout(*fonts);
    }
    return 0;
}

int32_t CDebugText::RemoveLine(const std::string& name)
{
    CFontManager* fonts = FontManager();
    if (!fonts) return 1;
    auto found = mByKey.find(NormalizedKey(name));
    if (found == mByKey.end()) return 0;
    LineList::iterator line = found->second;
    ReleaseItems(*fonts, *line);
    mByKey.erase(found);
    mByName.erase(line->name);
    mLines.erase(line);
    Layout(*fonts);
    return 0;
}

void CDebugText::Layout(CFontManager& fonts)
{
    float nameWidth = kMinNameWidth;
    for (const SLine& line : mLines) {
        float height = 0.0f;
        float width = 0.0f;
        if (fonts.MeasureText(line.name + ":", mFontKey, height, width) == 0) nameWidth = std::max(nameWidth, width);
    }
    const float valueX = std::floor(nameWidth + mColumnGap);
    float y = kFirstLineY;
    for (const SLine& line : mLines) {
        if (line.nameItem) fonts.SetTextItemPosition(line.nameItem, CVector3(0.0f, y, kDepth));
        if (line.valueItem) fonts.SetTextItemPosition(line.valueItem, CVector3(valueX, y, kDepth));
        y += mLineStep;
    }
}

std::string CDebugText::WatchLineName(const CGameObject& object, const std::string& valueName)
{
    return "\"" + host::ShownText(object.GetFullName()) + "\" - " + valueName;
}

int32_t CDebugText::WatchObject(CGameObject* object)
{
    if (!object) return 1;
    SWatch watch;
    try {
        watch.objectName = object->GetFullName();
        CPropertyMap info;
        object->GetDebugInfo(info);
        for (const auto& [valueName, value] : info) {
            if (valueName == "Name") continue;
            std::string lineName = WatchLineName(*object, valueName);
            AddLine(lineName, value);
            watch.valueNames.push_back(valueName);
            watch.lineNames.push_back(std::move(lineName));
        }
        mWatched[object] = std::move(watch);
    } catch (const std::bad_alloc&) {
        return 100;
    }
    return 0;
}

int32_t CDebugText::UnwatchObject(CGameObject* object)
{
    auto found = mWatched.find(object);
    if (found == mWatched.end()) return 1;
    for (const std::string& name : found->second.lineNames) RemoveLine(name);
    mWatched.erase(found);
    return 0;
}

int32_t CDebugText::RefreshWatchedObjects()
{
    CPropertyMap info;
    for (const auto& [object, watch] : mWatched) {
        object->GetDebugInfo(info);
        // The watch's line names serve while the object keeps its name and
        // gives the same values in the same order; otherwise the name is
        // made again.
        const bool sameObjectName = object->GetFullName() == watch.objectName;
        size_t index = 0;
        for (const auto& [valueName, value] : info) {
            if (valueName == "Name") continue;
            if (sameObjectName && index < watch.valueNames.size() && watch.valueNames[index] == valueName)
                SetLine(watch.lineNames[index], value);
            else
                SetLine(WatchLineName(*object, valueName), value);
            ++index;
        }
    }
    return 0;
}

bool CDebugText::HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource*)
{
    if (event.ucKind == CGOBLifecycleEvent::kDestroyed) UnwatchObject(event.pObject);
    return true;
}

int32_t CDebugText::EnablePerformanceNodes(CPerformance* performance, uint32_t frameCount)
{
    if (!performance) return 1;
    std::vector<CPerformanceItem*> nodes;
    performance->GetTopLevelNodes(nodes);
    for (CPerformanceItem* item : nodes) SetTimingLines(item, "", frameCount);
    return 0;
}

void CDebugText::DisablePerformanceNodes(CPerformance* performance)
{
    if (!performance) return;
    std::vector<CPerformanceItem*> nodes;
    performance->GetTopLevelNodes(nodes);
    for (CPerformanceItem* item : nodes) RemoveTimingLines(item, "");
}

namespace {
std::string TimingLineName(const CPerformanceItem& item, const std::string& prefix)
{
    char name[160];
    std::snprintf(name, sizeof name, "%s%u) %s", prefix.c_str(), item.GetSerial(), item.GetName().c_str());
    return name;
}
}  // namespace

void CDebugText::SetTimingLines(CPerformanceItem* item, const std::string& prefix, uint32_t frameCount)
{
    // No frame counted yet reads as one, so no figure is infinite.
    const float frames = static_cast<float>(frameCount ? frameCount : 1);
    char value[160];
    std::snprintf(value, sizeof value, "%s%04.1fms   %04.1f%%  %03.1f", prefix.c_str(),
                  static_cast<double>(item->GetTime() / frames), static_cast<double>(item->GetPercentOfTotal()),
                  static_cast<double>(static_cast<float>(item->GetCount()) / frames));
    SetLine(TimingLineName(*item, prefix), CValue(value));
    std::vector<CPerformanceItem*> children;
    item->GetChildren(children);
    for (CPerformanceItem* child : children) SetTimingLines(child, prefix + kIndent, frameCount);
}

void CDebugText::RemoveTimingLines(CPerformanceItem* item, const std::string& prefix)
{
    RemoveLine(TimingLineName(*item, prefix));
    std::vector<CPerformanceItem*> children;
    item->GetChildren(children);
    for (CPerformanceItem* child : children) RemoveTimingLines(child, prefix + kIndent);
}
