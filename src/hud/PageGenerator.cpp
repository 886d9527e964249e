#include "hud/PageGenerator.h"

#include <utility>
#include <vector>

#include "core/ClassManager.h"
#include "core/Log.h"
#include "core/StorageMedium.h"
#include "core/Utilities.h"
#include "core/ValueList.h"
#include "engine3d/Abs3DEngine.h"
#include "engine3d/Viewport.h"
#include "god/AbsGameObjectDB.h"
#include "hud/Page.h"
#include "hud/ScreenWidget.h"
#include "storage/Storage.h"

namespace {

constexpr const char* kSyntaxError = "Syntax error encountered in Page file. Line = %d";

// One entry of a page file: its header line and the property lines after it.
struct SPageEntry {
    std::string keyword;
    CValueList arguments;
    std::vector<std::pair<std::string, CValue>> properties;

    void Clear() {
        keyword.clear();
        arguments.Clear();
        properties.clear();
    }
};

// Reads the entries of a page file one by one, keeping the header line
// that ended the previous entry. The file is taken in whole and cut into
// lines in place; the working strings are reused from line to line.
class CPageFileReader {
public:
    explicit CPageFileReader(CStorage& item) {
        // A line ends at a line feed, a zero byte or the end of the data.
        std::string chunk(4096, '\0');
        for (;;) {
            uint32_t count = uint32_t(chunk.size());
            const int32_t result = item.Read(chunk.data(), count);
            mData.append(chunk, 0, count);
            if (result != 0 || count == 0) break;
        }
    }

    bool HasMore() const { return mbPending || mPosition < mData.size(); }
    int32_t GetLine() const { return mLine; }

    // False on a syntax error in a property line.
    bool ReadEntry(SPageEntry& entry) {
        entry.Clear();
        if (mbPending) {
            mbPending = false;
        } else if (!NextLine()) {
            return true; // the data ended first: an empty entry
        }
        SplitAtBlank(mText, entry.keyword, mRest);
        NormalizeKey(entry.keyword);
        if (mbHasRest) entry.arguments.Split(mRest, ',', 1, 1);
        while (NextLine()) {
            SplitAtBlank(mText, mWord, mRest);
            NormalizeKey(mWord);
            if (mWord != "property") {
                mbPending = true; // the header of the next entry
                break;
            }
            if (!mbHasRest) return false;
            mNameValue.Split(mRest, '=', 1, 1);
            if (mNameValue.GetCount() != 2) return false;
            entry.properties.emplace_back(NormalizedKey(mNameValue.GetAt(0).ToString()), mNameValue.GetAt(1));
        }
        return true;
    }

private:
    // The next line that is neither blank nor a comment, trimmed, in mText.
    bool NextLine() {
        while (mPosition < mData.size()) {
            size_t end = mPosition;
            while (end < mData.size() && mData[end] != '\n' && mData[end] != '\0') ++end;
            mText.assign(mData, mPosition, end - mPosition);
            mPosition = end + 1;
            ++mLine;
            TrimLeft(mText);
            TrimRight(mText);
            if (mText.empty() || mText.compare(0, 2, "//") == 0) continue;
            return true;
        }
        return false;
    }

    // The two trimmed parts of a line around its first blank (a tab does
    // not split); mbHasRest tells whether there was a blank.
    void SplitAtBlank(const std::string& line, std::string& first, std::string& rest) {
        const size_t blank = line.find(' ');
        mbHasRest = blank != std::string::npos;
        first.assign(line, 0, mbHasRest ? blank : line.size());
        TrimRight(first);
        rest.clear();
        if (!mbHasRest) return;
        rest.assign(line, blank + 1, std::string::npos);
        TrimLeft(rest);
    }

    std::string mData;
    size_t mPosition = 0;
    int32_t mLine = 0;
    bool mbPending = false;
    bool mbHasRest = false;
    std::string mText, mWord, mRest;
    CValueList mNameValue;
};

void DestroyCreated(CZOVObject* object) {
    if (!object) return;
    if (CClassManager* manager = GetClassManager()) manager->DestroyObject(object);
}

// A new page of the class; null (logged) when the class makes no page.
CPage* CreatePage(const std::string& className, int32_t line) {
    CClassManager* manager = GetClassManager();
    CZOVObject* object = nullptr;
    if (manager) {
        object = className.empty() ? manager->CreateObject(CPage::kClassID, nullptr)
                                   : manager->CreateObjectByName(className, nullptr);
    }
    if (object && object->IsKindOf(CPage::kClassID)) return static_cast<CPage*>(object);
    Log(kLogError, "Could not create page object. Class = \"%s\", Line = %d",
        className.empty() ? "CPage" : className.c_str(), line);
    DestroyCreated(object);
    return nullptr;
}

// The default page's name: the resource's directory and file title.
std::string DefaultPageName(const CResource& resource) {
    const std::string& name = resource.GetNameText();
    return GetPathDirectory(name, '\\') + GetPathFileTitle(name, '\\');
}

} // namespace

CPage* CPageRes::GetPage() const {
    if (mPageHandle.IsSet()) return static_cast<CPage*>(mPageHandle.Get());
    return mpPage;
}

void CPageRes::SetPage(CPage* page) {
    mpPage = page;
    mPageHandle = page && page->IsInDatabase() ? CGameObjectHandle(page) : CGameObjectHandle();
}

int32_t CPageGenerator::ApplyCreateArgs(CResourceManager*, CResource*, CResCreateArgs* args) {
    if (const auto* pageArgs = dynamic_cast<const CPageCreateArgs*>(args)) {
        mpPendingParent = pageArgs->parent;
        mPendingPanel = pageArgs->panel;
    } else {
        mpPendingParent = nullptr;
        mPendingPanel = 0;
    }
    return 0;
}

int32_t CPageGenerator::ReadResource(CResourceManager*, CResource* resource, CStorage& item, CPackage*, uint8_t) {
    auto* pageRes = dynamic_cast<CPageRes*>(resource);
    // The parent is this read's only: a later read without arguments must
    // not place its page under an object that may be gone by then.
    CGameObject* parent = std::exchange(mpPendingParent, nullptr);
    if (!pageRes) return kResourceFailed;

    float horizontal = 1.0f, vertical = 1.0f;
    CAbs3DEngine* engine = FindNamedObject<CAbs3DEngine>("3DEngine");
    if (const CViewport* viewport = engine && mPendingPanel >= 0 ? engine->GetViewport(uint32_t(mPendingPanel))
                                                                 : nullptr) {
        const CVector3 scale = PanelScale(viewport->width, viewport->height);
        horizontal = scale.x;
        vertical = scale.y;
    }
    float masterDepth = 0.0f;
    CPage* page = nullptr;
    CPageFileReader reader(item);
    SPageEntry entry;
    // A file without any entry reads as one of comments only: one empty
    // entry, so a page resource always holds a page.
    bool first = true;
    while (first || reader.HasMore()) {
        first = false;
        if (!reader.ReadEntry(entry)) {
            Log(kLogError, kSyntaxError, reader.GetLine());
            return kResourceFailed;
        }
        const int32_t line = reader.GetLine();
        const uint32_t argumentCount = entry.arguments.GetCount();
        bool created = false;
        if (entry.keyword == "page") {
            if (page) {
                Log(kLogError,
                    "A Page resource may only contain one page definition at it must be the first clock in the "
                    "file. Line = %d",
                    line);
                return kResourceFailed;
            }
            page = CreatePage(argumentCount >= 2 ? entry.arguments.GetAt(1).ToString() : std::string(), line);
            if (!page) return kResourceFailed;
            // The database refuses an object without a name.
            page->SetName(argumentCount >= 1 ? entry.arguments.GetAt(0).ToString() : DefaultPageName(*pageRes));
            if (argumentCount >= 3) page->SetTag(entry.arguments.GetAt(2).ToString());
            created = true;
        } else if (!page) {
            page = CreatePage(std::string(), line);
            if (!page) return kResourceFailed;
            page->SetName(DefaultPageName(*pageRes));
            created = true;
        }

        if (created) {
            CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
            int32_t result = 0;
            if (parent && !parent->IsInDatabase()) parent->AddChild(page);
            else result = database ? database->AddObject(page, parent) : kResourceFailed;
            if (result != 0) {
                DestroyCreated(page);
                return result;
            }
            for (const auto& [name, value] : entry.properties) {
                if (name == "masterdepth") {
                    if (!value.IsEmpty()) masterDepth = value.AsFloat();
                    if (masterDepth != 0.0f) page->SetProperty("depth", CValue(masterDepth));
                } else if (name == "depth") {
                    page->SetProperty("depth", masterDepth != 0.0f ? CValue(masterDepth) : value);
                } else {
                    page->SetProperty(name, value);
                }
            }
        }

        if (entry.keyword != "widget") continue;
        if (argumentCount != 2 && argumentCount != 6) {
            Log(kLogError, kSyntaxError, line);
            return kResourceFailed;
        }
        const std::string widgetName = entry.arguments.GetAt(0).ToString();
        const std::string className = entry.arguments.GetAt(1).ToString();
        CClassManager* manager = GetClassManager();
        CZOVObject* object = manager ? manager->CreateObjectByName(className, nullptr) : nullptr;
        if (!object || !object->IsKindOf(CScreenWidget::kClassID)) {
            Log(kLogError, "Could not create new widget of type \"%s\". Line = %d", className.c_str(), line);
            LogString("Either the factory could not be found, or the factory was unable to create the object.",
                      kLogError);
            DestroyCreated(object);
            continue;
        }
        auto* widget = static_cast<CScreenWidget*>(object);
        widget->SetName(widgetName);
        bool depthSet = false, depthLine = false, hiddenSet = false;
        for (const auto& [name, value] : entry.properties) {
            if (name == "relativedepth" && !depthLine) {
                if (!value.IsEmpty()) {
                    widget->SetProperty("depth", CValue(masterDepth + value.AsFloat()));
                    depthSet = true;
                }
            } else if (name == "depth") {
                widget->SetProperty("depth", CValue(value.AsFloat()));
                depthSet = depthLine = true;
            } else if (name == "hidden" && !hiddenSet) {
                if (value.AsBool()) {
                    widget->SetHidden(true);
                    hiddenSet = true;
                }
            } else {
                widget->SetProperty(name, value);
            }
        }
        if (!depthSet && masterDepth != 0.0f) widget->SetProperty("depth", CValue(masterDepth));
        if (page->AddWidget(widget) != 0) {
            Log(kLogError, "Error add screenwidget \"%s\" to page. Line = %d", widget->GetFullName().c_str(), line);
            // Nothing else owns a widget the page refused.
            DestroyCreated(widget);
            continue;
        }
        if (argumentCount == 6) {
            const float x = entry.arguments.GetAt(2).AsFloat(), y = entry.arguments.GetAt(3).AsFloat();
            const float width = entry.arguments.GetAt(4).AsFloat(), height = entry.arguments.GetAt(5).AsFloat();
            widget->SetPosition(x * horizontal, y * vertical);
            widget->SetSize(height * vertical, width * horizontal);
        }
    }
    pageRes->SetPage(page);
    page->LoadGeometry();
    return 0;
}
